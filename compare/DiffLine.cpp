/*
 * Builds the line from the path and whichever nodes are present; the mark is picked by the kind's
 * number, so the table must follow the order of CDiffKind.
 */
#include "DiffLine.h"

#include "ValueText.h"

std::string DifferenceLine(const CWalkApi &api, const CDifference &difference)
{
    static const char marks[] = {'-', '+', '~', '!'};
    std::string line;
    line += marks[size_t(difference.kind)];
    line += ' ';
    line += difference.path;
    line += ": ";
    if (difference.oldNode)
        AppendValueText(api, difference.oldNode, line);
    if (difference.oldNode && difference.newNode)
        line += " -> ";
    if (difference.newNode)
        AppendValueText(api, difference.newNode, line);
    return line;
}

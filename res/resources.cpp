/*
 * Hands out a fixed ":/" path, which Qt looks up in its resource system instead of on disk.
 */
#include "resources.h"

QString BuiltinResourcePath()
{
    return QStringLiteral(":/res/Quorvel.xml");
}

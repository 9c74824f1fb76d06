#pragma once
// Reads the editor's text into a list with ranges, for the tree: on the
// window's thread for a first showing (nothing older to show meanwhile), or
// on a thread of its own after a change, so the window goes on with the
// tree it shows until the new one is in. One read at a time; of the texts
// waiting, only the newest is kept, for an older text is of no more use.
#include "KestruneRef.h"
#include "NewestJobWorker.h"
#include "TextChecker.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

// The runtime's reading of one text: the list, or why there is none (and
// the byte offset the message names, -1 when it names none).
struct CTreeReading {
    uint64_t ticket = 0;
    std::shared_ptr<KsObject> list;  // shared with the filter's walk
    QString error;
    long errorOffset = -1;
};

// The reading of text, on the thread that calls it.
CTreeReading ReadTree(uint64_t ticket, std::string_view text);

class CTreeReader : public QObject {
    Q_OBJECT

public:
    explicit CTreeReader(QObject *parent = nullptr);
    // Waits for the read that runs (the worker's end): the runtime may not
    // be unloaded under it.

    // Reads text on the worker; ticket names it in the result.
    void Read(uint64_t ticket, CTextSnapshot text);
    // The newest reading done, if any is waiting to be taken.
    std::optional<CTreeReading> Take();
    // The reading of ticket's text, waiting for it while it is read or
    // waits to be; nothing when that text is not (or no longer) to be read.
    std::optional<CTreeReading> Wait(uint64_t ticket);

signals:
    // On this object's thread, once a reading is done: Take() has it.
    void ready();

private:
    CNewestJobWorker<CTextSnapshot, CTreeReading> m_worker;
};

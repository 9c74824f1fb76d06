#pragma once
// An XML file's own bytes, read on a thread of their own and handed over as
// they arrive, then checked by the runtime on that same thread: an open
// loads the text into the editor while the file is still being read, and
// the runtime's check runs beside the rest of that load.
#include "ListText.h"

#include <QFile>

#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

class CXmlFileReading {
public:
    struct Free {
        void operator()(char *p) const { std::free(p); }
    };
    using Buffer = std::unique_ptr<char, Free>;

    enum class Outcome {
        Checked,   // all bytes read, and the runtime's verdict on them
        HasNul,    // the file holds a NUL, which the editor's text cannot
        NotRead,   // the file ended early or could not be read
    };

    // Starts reading size bytes of file (open for reading) into a buffer of
    // its own. Throws std::bad_alloc when there is no memory for it.
    CXmlFileReading(std::unique_ptr<QFile> file, size_t size);
    // Stops the reading, and waits for it.
    ~CXmlFileReading();
    CXmlFileReading(const CXmlFileReading &) = delete;
    CXmlFileReading &operator=(const CXmlFileReading &) = delete;

    // The bytes read since the last call, once there are some; empty once
    // every byte was handed over or the reading ended otherwise.
    std::string_view NextBytes();
    // Waits for the end of the reading and of the check; verdict is the
    // runtime's when Checked, and showable, for a text it refuses, whether
    // the editor can show the text as it is meant (IsShowableText).
    // Rethrows std::bad_alloc from the check.
    Outcome Finish(CTextVerdict &verdict, bool &showable);
    // After Checked: the text, NUL-terminated, malloc'd, handed over.
    char *Release();

private:
    void Run();

    std::unique_ptr<QFile> m_pFile;
    const size_t m_nSize;
    Buffer m_bytes;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    size_t m_nRead = 0;       // bytes in m_bytes so far
    size_t m_nHandedOver = 0; // of them, given out by NextBytes
    bool m_bReadEnded = false;
    bool m_bFinished = false;
    bool m_bStop = false;
    Outcome m_outcome = Outcome::NotRead;
    CTextVerdict m_verdict;
    bool m_bShowable = false;
    std::exception_ptr m_error;
    std::thread m_thread;     // last: started once everything above exists
};

#pragma once
// Opening or saving a large list copies its text several times on the way;
// running out of memory anywhere there must not end the program. The
// operation fails, the user is told, and the document and the file stay as
// they were.
#include <new>
#include <system_error>

// Tells the user that an open or a save ran out of memory.
void TellOutOfMemory();
// The same with a message of its own (a resource id): what the editor did
// about it.
void TellOutOfMemory(unsigned message);

// work's result; false, once the user is told, when it ran out of memory.
// A thread that finds no memory for its stack is memory run out too.
template <typename Work>
bool FailsCleanlyOutOfMemory(Work &&work)
{
    try {
        return work();
    } catch (const std::bad_alloc &) {
        TellOutOfMemory();
        return false;
    } catch (const std::system_error &error) {
        if (error.code() != std::errc::resource_unavailable_try_again)
            throw;
        TellOutOfMemory();
        return false;
    }
}

#include "BackgroundWork.h"

#include "LongOperation.h"

#include <QString>

#include <chrono>
#include <future>

void RunInBackground(const QString &text, const std::function<void(CBackgroundProgress &)> &work)
{
    CBackgroundProgress progress;
    std::future<void> done = std::async(std::launch::async, [&] { work(progress); });
    CLongOperation operation(text);
    // A short wait between looks: the work's end is seen at once, and the
    // window gets its turns from the long operation, not from here.
    while (done.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        if (!operation.Step(progress.fraction.load()))
            progress.cancelled = true;
    done.get();
}

// What the readers of the plain text forms (JSON, old-style) share: where
// they stand in the text, the values read so far, the bound on the XML text
// those values will take, and how a fault ends the reading with a message
// that names its line and column.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text_position.h"
#include "values.h"
#include "xml_text_size.h"

namespace kestrune {

class TextReaderCore {
protected:
    static constexpr size_t kMaxDepth = 512;
    static constexpr size_t kMaxCount = UINT32_MAX;

    // Thrown by fail; caught by run, or by a reader trying a reading out.
    class Failure {};

    TextReaderCore(std::string_view text, Document &doc)
        : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()), doc_(doc),
          textLimit_(rootTextLimit(text.size()))
    {
    }

    // Runs parse; on a fault, error is "<form> error at <place>: <fault>.".
    template <typename Parse>
    bool run(const char *form, std::string &error, Parse &&parse)
    {
        try {
            parse();
            return true;
        } catch (const Failure &) {
            error = std::string(form) + " error at " + linePosition(begin_, end_, errorAt_) + ": " + error_ + ".";
            return false;
        }
    }

    [[noreturn]] void fail(const char *at, std::string what)
    {
        errorAt_ = at;
        error_ = std::move(what);
        throw Failure();
    }

    // See the XML reader: what a value's XML text will take, where it stands.
    void count(const TextSize &size, size_t depth, const char *at)
    {
        const uint64_t more = size.at(depth);
        if (more > textLimit_ - textSize_)
            fail(at, "its XML text would be far larger than the input "
                     "(more than 64 times its size plus 16 MiB)");
        textSize_ += more;
    }

    const char *begin_, *p_, *end_;
    Document &doc_;
    std::vector<Node> values_;
    std::vector<const char *> keyAt_;
    uint64_t textSize_ = 0;
    const uint64_t textLimit_;
    std::string scratch_;

private:
    const char *errorAt_ = nullptr;
    std::string error_;
};

}  // namespace kestrune

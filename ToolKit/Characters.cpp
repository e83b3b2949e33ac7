#include "ToolKit/Characters.h"

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <cstdint>
#include <memory>

#include "Platform/Foundation/FatalError.h"

namespace toolkit {

namespace {

struct BreakIteratorCloser {
  void operator()(UBreakIterator* iterator) const { ubrk_close(iterator); }
};

// A character break iterator for this thread, reused across calls.
UBreakIterator* characterBreakIterator() {
  thread_local std::unique_ptr<UBreakIterator, BreakIteratorCloser> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UBreakIterator, BreakIteratorCloser> opened(ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status));
    if (U_FAILURE(status)) foundation::fatalError("ICU could not open a character break iterator");
    return opened;
  }();
  return iterator.get();
}

}  // namespace

std::vector<std::size_t> characterBoundaries(std::string_view text) {
  std::vector<std::size_t> boundaries{0};
  if (text.empty()) return boundaries;
  UErrorCode status = U_ZERO_ERROR;
  UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status);
  if (U_FAILURE(status)) foundation::fatalError("ICU could not read a string as UTF-8 text");
  UBreakIterator* iterator = characterBreakIterator();
  ubrk_setUText(iterator, utext, &status);
  if (U_FAILURE(status)) {
    utext_close(utext);
    foundation::fatalError("ICU could not segment a string into characters");
  }
  // The offsets of a UTF-8 text are its byte offsets.
  for (std::int32_t boundary = ubrk_next(iterator); boundary != UBRK_DONE; boundary = ubrk_next(iterator)) {
    boundaries.push_back(static_cast<std::size_t>(boundary));
  }
  // Leave the iterator without a reference to the text that is about to go away.
  ubrk_setText(iterator, nullptr, 0, &status);
  utext_close(utext);
  return boundaries;
}

std::size_t characterCount(std::string_view text) { return characterBoundaries(text).size() - 1; }

}  // namespace toolkit

// Attributed strings in keyed archives from other applications (pasteboards, stored labels):
// decoded, then laid out and measured with whatever fonts, colours and paragraph styles they
// carry, so that odd values that pass the decoder cannot upset the layout either.
#include <cstdint>
#include <cstdlib>

#include "platform/foundation/keyed_archiver.h"
#include "platform/text/attributed_string.h"
#include "platform/ui/framesetter.h"
#include "platform/ui/string_drawing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ns::Data bytes(data, data + size);
  auto string = ns::KeyedUnarchiver::unarchiveObjectWithData(bytes).objectAs<ns::AttributedString>();
  if (!string || string->length() > 4096) return 0;
  ui::Framesetter framesetter(*string);
  ui::FrameOptions options;
  options.truncation = ui::TruncationType::End;
  ui::Frame frame = framesetter.createFrame(ns::Range{0, 0}, gfx::Rect(0, 0, 120, 200), options);
  for (const ui::Line& line : frame.lines()) {
    if (line.stringRange().end() > string->length()) std::abort();
  }
  ui::boundingRectWithSize(*string, gfx::Size{80, 0}, ui::StringDrawingOptions::UsesLineFragmentOrigin);
  string->enumerateAttribute(ui::kLinkAttributeName, ns::Range{0, string->length()}, ns::AttributedStringEnumeration::None,
                             [](const ns::Value&, ns::Range, bool&) {});
  return 0;
}

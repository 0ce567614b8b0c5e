// What a web view draws of its page: the headings and paragraphs of the markup, as text in the
// kit's one text drawer. Markup comes from outside, so the reader never fails: a broken tag ends
// the text, unknown entities stay as written, and only as much text as a screen could show is kept.
#include <cctype>
#include <string_view>

#include "platform/foundation/utf16.h"
#include "platform/graphics/context.h"
#include "platform/ui/text_attributes.h"
#include "platform/ui/text_drawing.h"
#include "platform/ui/web_view.h"
#include "platform/ui/web_view_internal.h"

namespace ui::web_view_internal {

namespace {

// Far more than a page view shows; a large page is not laid out whole for every picture.
constexpr size_t kMaximumReadableBytes = 16 * 1024;
// Marks a line break (<br>) in collected text until spaces are collapsed.
constexpr char kLineBreak = '\x1f';

bool startsWithNoCase(std::string_view text, size_t at, std::string_view word) {
  if (text.size() - at < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[at + i])) != word[i]) return false;
  return true;
}

size_t findNoCase(std::string_view text, std::string_view word, size_t from) {
  for (size_t at = from; at < text.size(); ++at)
    if (startsWithNoCase(text, at, word)) return at;
  return std::string_view::npos;
}

// Elements that end the text before them and start a new block.
bool isBlock(std::string_view name) {
  static constexpr std::string_view kBlocks[] = {"p",       "li",     "div",    "ul",         "ol",  "body",
                                                 "section", "article", "header", "footer",     "tr",  "table",
                                                 "pre",     "hr",     "dt",     "dd",         "blockquote"};
  for (std::string_view block : kBlocks)
    if (name == block) return true;
  return false;
}

int headingLevel(std::string_view name) {
  return name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6' ? name[1] - '0' : 0;
}

// The character an entity at text[at] ('&') stands for, appended to out; the bytes it took (0
// when it is no entity this reader knows, and the '&' stays as written).
size_t appendEntity(std::string_view text, size_t at, std::string& out) {
  const size_t end = text.find(';', at);
  if (end == std::string_view::npos || end - at > 10) return 0;
  const std::string_view name = text.substr(at + 1, end - at - 1);
  static constexpr std::pair<std::string_view, char32_t> kNamed[] = {
      {"amp", U'&'}, {"lt", U'<'}, {"gt", U'>'}, {"quot", U'"'}, {"apos", U'\''}, {"nbsp", U' '}, {"middot", U'·'}};
  for (const auto& [entity, character] : kNamed) {
    if (name == entity) {
      ns::utf16::appendUtf8(out, character);
      return end - at + 1;
    }
  }
  if (name.size() < 2 || name[0] != '#') return 0;
  const bool hex = name[1] == 'x' || name[1] == 'X';
  const std::string_view digits = name.substr(hex ? 2 : 1);
  if (digits.empty()) return 0;
  char32_t value = 0;
  for (char c : digits) {
    const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                      : hex && std::isxdigit(static_cast<unsigned char>(c))
                          ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                          : -1;
    if (digit < 0) return 0;
    value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
    if (value > 0x10FFFF) break;
  }
  const bool valid = value != 0 && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
  ns::utf16::appendUtf8(out, valid ? value : U'\uFFFD');
  return end - at + 1;
}

// Runs of white space as one space, none at either end; line breaks kept.
std::string collapsed(const std::string& raw) {
  std::string out;
  bool space = false;
  for (char c : raw) {
    if (c == kLineBreak) {
      while (!out.empty() && out.back() == ' ') out.pop_back();
      if (!out.empty()) out.push_back('\n');
      space = false;
    } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
      space = !out.empty() && out.back() != '\n';
    } else {
      if (space) out.push_back(' ');
      space = false;
      out.push_back(c);
    }
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

}  // namespace

std::vector<TextBlock> readableText(std::string_view html) {
  std::vector<TextBlock> blocks;
  std::string raw;
  int level = 0;
  size_t kept = 0;
  auto flush = [&] {
    std::string text = collapsed(raw);
    raw.clear();
    if (text.empty() || kept >= kMaximumReadableBytes) return;
    if (kept + text.size() > kMaximumReadableBytes) {
      size_t cut = kMaximumReadableBytes - kept;
      while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
      text.resize(cut);
    }
    kept += text.size();
    blocks.push_back({level, std::move(text)});
  };
  size_t at = 0;
  while (at < html.size() && kept < kMaximumReadableBytes) {
    const char c = html[at];
    if (c == '&') {
      const size_t used = appendEntity(html, at, raw);
      if (used == 0) raw.push_back(c);
      at += used == 0 ? 1 : used;
      continue;
    }
    if (c != '<') {
      raw.push_back(c);
      ++at;
      continue;
    }
    if (startsWithNoCase(html, at, "<!--")) {
      const size_t end = html.find("-->", at + 4);
      at = end == std::string_view::npos ? html.size() : end + 3;
      continue;
    }
    const size_t close = html.find('>', at);
    if (close == std::string_view::npos) break;
    std::string_view tag = html.substr(at + 1, close - at - 1);
    at = close + 1;
    const bool ending = !tag.empty() && tag[0] == '/';
    if (ending) tag.remove_prefix(1);
    std::string name;
    for (char t : tag) {
      if (!std::isalnum(static_cast<unsigned char>(t))) break;
      name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(t))));
    }
    // What these hold is not shown as text.
    if (!ending && (name == "script" || name == "style" || name == "title" || name == "head")) {
      const size_t end = findNoCase(html, "</" + name, at);
      at = end == std::string_view::npos ? html.size() : html.find('>', end);
      at = at == std::string_view::npos ? html.size() : at + 1;
      continue;
    }
    if (name == "br") {
      raw.push_back(kLineBreak);
    } else if (const int heading = headingLevel(name)) {
      flush();
      level = ending ? 0 : heading;
    } else if (isBlock(name)) {
      flush();
      level = 0;
    }
  }
  flush();
  return blocks;
}

}  // namespace ui::web_view_internal

namespace ui {

void WebView::drawRect(const gfx::Rect& /*rect*/) {
  gfx::Context* context = gfx::currentContext();
  if (!context) return;
  const auto blocks = web_view_internal::readableText(pageSource_);
  if (blocks.empty()) return;
  const gfx::Color ink = gfx::Color::rgba(0.2, 0.2, 0.2);
  ParagraphStyle paragraph;
  paragraph.alignment = TextAlignment::Left;
  paragraph.lineSpacing = 3;
  paragraph.paragraphSpacing = 8;
  ns::AttributedString text;
  for (size_t i = 0; i < blocks.size(); ++i) {
    const int level = blocks[i].level;
    const Font font = level == 0 ? Font::systemFontOfSize(15)
                                 : Font::boldSystemFontOfSize(level == 1 ? 20 : level == 2 ? 18 : 16);
    ns::Attributes attributes = textAttributesOf(font, ink, TextAlignment::Left);
    attributes.set(kParagraphStyleAttributeName, paragraphStyleValue(paragraph));
    text.appendAttributedString(ns::AttributedString(blocks[i].text + (i + 1 < blocks.size() ? "\n" : ""), attributes));
  }
  drawAttributedString(*context, text, bounds().insetBy(kPageMargin, kPageMargin));
}

}  // namespace ui

/*
 * Splits one script line into words, honouring quoted texts and a trailing comment, and turns them
 * into a Step whose first word is the verb. Any malformed piece returns at once with an error and
 * no step; a line with no words returns neither a step nor an error.
 */
#include "host/script.h"

#include <cctype>

namespace quillmere {

namespace {
// The carriage return counts as a blank, so lines read from CRLF files end cleanly.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
}  // namespace

StepParse parseStep(const std::string& line, int number) {
  StepParse result;
  std::vector<std::string> words;
  size_t end = line.size();
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (isBlank(c)) {
      ++i;
      continue;
    }
    // A "#" outside quotes ends the line, and end marks where the source text stops; inside quotes
    // "#" is ordinary text.
    if (c == '#') {
      end = i;
      break;
    }
    std::string word;
    if (c == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
          word += line[i + 1];
          i += 2;
        } else if (line[i] == '"') {
          closed = true;
          ++i;
          break;
        } else {
          word += line[i++];
        }
      }
      if (!closed) {
        result.error = "a text without its closing quote";
        return result;
      }
      // After the closing quote only a blank, a "#" or the end of the line may follow, so "a"b is
      // refused.
      if (i < line.size() && !isBlank(line[i]) && line[i] != '#') {
        result.error = "a quoted text runs into a word";
        return result;
      }
    } else {
      while (i < line.size() && !isBlank(line[i]) && line[i] != '#') {
        if (line[i] == '"') {
          result.error = "a quote inside a word";
          return result;
        }
        word += line[i++];
      }
    }
    words.push_back(std::move(word));
  }
  if (words.empty()) return result;
  Step step;
  step.line = number;
  step.verb = words.front();
  step.args.assign(words.begin() + 1, words.end());
  size_t first = 0;
  while (first < end && isBlank(line[first])) ++first;
  size_t last = end;
  while (last > first && isBlank(line[last - 1])) --last;
  step.source = line.substr(first, last - first);
  result.step = std::move(step);
  return result;
}

}  // namespace quillmere

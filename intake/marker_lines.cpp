/*
 * Decides whether a line of a story belongs to the wire's framing rather than to its text. The
 * line is cut at its first CR or LF and then tried against field labels, datelines, times, closing
 * trailers and tags, many of which count for certain values of Cur_Feed only. Besides the answer,
 * a match can leave a mark for the rest of the story in no_scan or more_seen.
 */
#include "intake/marker_lines.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "intake/story_state.h"
#include "services/text.h"

namespace {

using std::string_view;

constexpr size_t kTooLongForMarker = 119;

// In a shape, '#' stands for a digit and '?' for any character.
bool Begins_Like(string_view line, string_view shape) {
  return line.size() >= shape.size() && std::equal(shape.begin(), shape.end(), line.begin(), [](char wanted, char c) {
           return wanted == '?' || (wanted == '#' ? Is_Digit(c) : c == wanted);
         });
}

bool Ends_Like(string_view line, string_view shape) {
  return line.size() >= shape.size() && Begins_Like(line.substr(line.size() - shape.size()), shape);
}

// For ":TICKER:" the line is "TICKER:" and prevch the ':' in front of it; capitals up to the next
// ':' make it a label.
bool Is_Field_Label(string_view line, char prevch) {
  if (prevch != ':') return false;
  const auto behind_capitals = std::ranges::find_if_not(line, Is_Upper);
  return behind_capitals != line.end() && *behind_capitals == ':';
}

bool Is_Dateline(string_view line) {
  constexpr string_view kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JLY",
                                     "JUL", "AUG", "SEP", "OCT", "NOV", "DEC", "INX"};
  if (line.size() < 8 || !Is_One_Of(Cur_Feed, 4, 8, 11, 24, 40, 52, 53)) return false;
  const string_view month = line.substr(0, 3), day = line.substr(3);
  // With two digits right behind it, as in "Jan05 99", the month may be in any case. The looser
  // forms below need it in capitals: "JUN 12 1999" leaves " 12 1999", which fits " ##".
  if (Begins_Like(day, "##")) {
    return std::ranges::any_of(kMonths, [&](string_view name) { return Equal_No_Case(month, name); });
  }
  const bool has_day =
      Begins_Like(day, "#") || Begins_Like(day, " ----") || Begins_Like(day, "  #") || Begins_Like(day, " ##");
  return has_day && std::ranges::count(kMonths, month) > 0;
}

// "9:30 ET" or "10:30 EST", with nothing behind it but CR LF.
bool Is_Time_Line(string_view line) {
  if (line.size() < 7 || (line[1] != ':' && line[2] != ':')) return false;
  // The view ends at the CR, LF or NUL that stopped it, so the bytes behind it can still be
  // compared. A bare LF does not make a time line.
  return Is_One_Of(line.substr(line[1] == ':' ? 4 : 5), " ET", " EST", " EDT", " PM", " AM") &&
         std::strncmp(line.data() + line.size(), "\r\n", 2) == 0;
}

// Nothing behind such a line is story text.
bool Is_Closing_Trailer(string_view line, char prevch) {
  if (Is_One_Of(Cur_Feed, 5, 6, 22, 23, 24, 25, 26, 30)) {
    // The line starts at its first word character, so the '(' of "(MORE) " is in prevch.
    return prevch == '(' && (line.starts_with("MORE) ") || line.starts_with("END) ")) && Ends_Like(line, "##");
  }
  if (Cur_Feed != 92 || !Ends_Like(line, "#??#")) return false;
  if (prevch == ' ') return Begins_Like(line, "?:??:??AM") || Begins_Like(line, "?:??:??PM");
  return Begins_Like(line, "?#:??:??AM") || Begins_Like(line, "?#:??:??PM");
}

bool Is_Wire_Tag(string_view line) {
  const size_t n = line.size();
  switch (Cur_Feed) {
    case 1:
    case 2:
    case 17:
      return line.starts_with("APTV-") || (line.starts_with("AP-DS-") && line.ends_with("EDT"));
    case 5:
    case 22:
      // The shape takes 25 characters, so the length leaves 3 or 4 for what stands in front of it.
      return Is_One_Of(n, 28u, 29u) && Ends_Like(line, ") DOW JONES NEWS ????????");
    case 7:
      return Begins_Like(line, "##/##/## ##:");
    case 8:
      return line.starts_with("TM/DT: ");
    case 9:
    case 27:
      return Begins_Like(line, "#### ##");
    case 10:
      return n == 13 && Begins_Like(line, "###### ??? ");
    case 11:
    case 12:
    case 40:
      if (line == "MORE") more_seen = 1;
      return line.starts_with("Rtr ") || Is_One_Of(line, "REUTER", "MORE");
    case 13:
      return line == "END OF NOTE";
    case 28:
    case 54:
      return n > 10 && (Begins_Like(line, "??:?? ET  ") || Begins_Like(line, "BW###"));
    case 31:
      return Begins_Like(line, "CNW ##:##");
    case 56:
      return Is_One_Of(n, 23u, 24u) && line.starts_with("AP-WX-") && line.ends_with("T<");
    case 67:
      return n >= 9 && n <= 30 && Begins_Like(line, "BN-NJ-#");
    default:
      return false;
  }
}

bool Is_Product_Tag(string_view line) { return Is_One_Of(line.size(), 13u, 14u) && line.ends_with("viaTalveron"); }

}  // namespace

int Is_Wire_Marker_Line(const char* text, char prevch) {
  const string_view line(text, std::strcspn(text, "\r\n"));
  if (line.empty() || line.size() >= kTooLongForMarker) return 0;
  if (Is_Field_Label(line, prevch) || Is_Dateline(line) || Is_Time_Line(line)) return 1;
  if (Is_Closing_Trailer(line, prevch)) return no_scan = 1;
  return Is_Wire_Tag(line) || Is_Product_Tag(line);
}

/*
 * Reduces an English word in capitals to a stem by its ending, so that forms of one word meet.
 * Choose_Cut picks the rules for S, ED, ING or LY, and these look at the few letters before the
 * ending to decide how much goes and what replaces it. Stem_Word applies that one cut. The stem
 * need not be a word itself, and lower-case words pass unchanged.
 */
#include "vocab/stemmer.h"

#include <cstring>
#include <string_view>

#include "services/text.h"

namespace {

constexpr size_t kShortestStemmed = 5;

// So many letters go, and the ending takes their place.
struct Cut {
  size_t letters = 0;
  const char* ending = "";
};

struct Word {
  std::string_view text;

  // The last letter is 1; there is a NUL before the first.
  char From_End(size_t n) const { return n <= text.size() ? text[text.size() - n] : '\0'; }

  template <typename... Starts>
  bool Begins(Starts... starts) const {
    return (text.starts_with(starts) || ...);
  }
  // The ending is already known where this is called, so length and start pin down the word: six
  // letters with CRI before SES are CRISES.
  bool Is(size_t length, const char* start) const { return text.size() == length && Begins(start); }
};

// The NUL that From_End gives for a missing letter is in none of these sets.
bool In(char letter, std::string_view letters) { return letters.find(letter) != letters.npos; }

// Whether an L after these two letters ends the stem: SIGNAL, FAIL, DEAL, LABEL.
bool Is_Final_L(char second_before, char before) {
  return (before == 'A' && In(second_before, "NTUE")) || (before == 'I' && second_before == 'A') || before == 'E';
}

// Chooses by the letter before SES. CRISES becomes CRISI, which is also what Cut_S makes of
// CRISIS, so both meet. CAUSES loses only its S, and GLASSES becomes GLASS.
Cut Cut_Ses(Word word) {
  constexpr Cut kToSingularI{2, "I"};
  switch (word.From_End(4)) {
    case 'U':
    case 'A':
      return {1};
    case 'Y':
    case 'E':
      return kToSingularI;
    case 'I':
      return word.Is(6, "CRI") ? kToSingularI : Cut{1};
    case 'O':
      return word.Is(8, "NEUR") || word.Is(9, "PSYCH") || word.Is(9, "DIAGN") ? kToSingularI : Cut{1};
    default:
      return {2};
  }
}

Cut Cut_S(Word word) {
  const char s2 = word.From_End(2), s3 = word.From_End(3), s4 = word.From_End(4);
  if (In(s2, "WS")) return {};
  if (s2 == '\'') return {2};
  if (s2 != 'E') return {1};
  if (s3 == 'S') return Cut_Ses(word);
  if (In(s3, "XO") || (s3 == 'H' && In(s4, "SC"))) return {2};
  // PARTIES becomes PARTY. Below, SHELVES becomes SHELF, and of the words in IVES just WIVES and
  // KNIVES get FE, while DRIVES becomes DRIVE.
  if (s3 == 'I') return {3, "Y"};
  if (s3 == 'V' && s4 == 'L') return {3, "F"};
  if (s3 == 'V' && s4 == 'I' && (word.Is(5, "W") || word.Is(6, "KN"))) return {3, "FE"};
  return {1};
}

Cut Cut_Ed(Word word) {
  constexpr Cut kEd{2}, kD{1};
  const char x1 = word.From_End(3), x2 = word.From_End(4), x3 = word.From_End(5);
  // A doubled letter goes with the ending, as in PLANNED to PLAN, but S and L stay double: PASSED
  // becomes PASS.
  if (x1 == x2) return In(x1, "SL") ? kEd : Cut{3};
  if (x1 == 'I') return {3, "Y"};
  // SIGNALED becomes SIGNAL, but SETTLED keeps its E and becomes SETTLE.
  if (x1 == 'L') return x3 == 'O' || Is_Final_L(x3, x2) ? kEd : kD;
  if (x1 == 'G') return x2 == 'N' && word.Begins("WRO", "CLA", "WI", "BA") ? kEd : kD;
  if (In(x1, "SVCUZ")) return kD;
  if (In(x2, "AIOU")) return In(x3, "AEIO") || In(x1, "WY") ? kEd : kD;
  return kEd;
}

constexpr Cut kIng{3}, kIngAndDouble{4}, kIngToE{3, "E"};

Cut Cut_Ling(Word word) {
  const char y2 = word.From_End(5), y3 = word.From_End(6), y4 = word.From_End(7);
  // SELLING keeps both letters, whereas CANCELLING becomes CANCEL and CONTROLLING becomes CONTROL.
  if (y2 == 'L') return In(y3, "IA") || (y3 == 'E' && In(y4, "ST")) ? kIng : kIngAndDouble;
  return y3 == 'O' || y2 == 'R' || Is_Final_L(y3, y2) ? kIng : kIngToE;
}

Cut Cut_Ing(Word word) {
  const char y1 = word.From_End(4), y2 = word.From_End(5), y3 = word.From_End(6);
  if (y1 == 'V') return kIngToE;
  // Has to come before the test for doubled letters, because LL has rules of its own.
  if (y1 == 'L') return Cut_Ling(word);
  if (y1 == y2) return y1 == 'S' ? kIng : kIngAndDouble;
  if (y1 == 'N') {
    if (word.Begins("COR")) return {};
    if (y2 == 'I') return In(y3, "AEOU") ? kIng : kIngToE;
    return In(y2, "AEOU") ? kIngToE : kIng;
  }
  if (y1 == 'G') {
    if (y2 == 'N' && word.Begins("LO")) return {};
    return y2 == 'N' && word.Begins("CLA", "CLI", "BA") ? kIng : kIngToE;
  }
  if (In(y1, "CSUZ")) return kIngToE;
  // After two vowels nothing is added, so LEADING becomes LEAD, while DATING becomes DATE.
  if (In(y2, "AIOU")) return In(y3, "AOE") || In(y1, "WY") ? kIng : kIngToE;
  return kIng;
}

Cut Cut_Ly(Word word) {
  const char z1 = word.From_End(3), z2 = word.From_End(4);
  if ((z1 == 'D' && z2 == 'D') || (z1 == 'B' && In(z2, "AI"))) return {1, "E"};
  return In(z1, "EKMTWDB") ? Cut{2} : Cut{};
}

Cut Choose_Cut(Word word) {
  if (word.text.size() < kShortestStemmed) return {};
  // One ending is cut and the result is not looked at again: MEETINGS becomes MEETING, not MEET.
  if (word.text.ends_with('S')) return Cut_S(word);
  if (word.text.ends_with("ED")) return Cut_Ed(word);
  // ING needs a sixth letter, which leaves BRING alone.
  if (word.text.ends_with("ING") && word.text.size() > kShortestStemmed) return Cut_Ing(word);
  if (word.text.ends_with("LY")) return Cut_Ly(word);
  return {};
}

}  // namespace

void Stem_Word(const char* word, char* out) {
  const std::string_view text = word;
  const Cut cut = Choose_Cut({text});
  // No ending is longer than the letters it replaces, so `out` needs no more room than the word
  // with its NUL. The copy adds no NUL; strcpy does, even for an empty ending.
  std::strcpy(out + text.copy(out, text.size() - cut.letters), cut.ending);
}

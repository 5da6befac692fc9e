/*
 * Replaces groups of capitals by single bytes, with the longest group that fits at each place. The
 * list of groups is made into a tree of letters at compile time, and Compress_Word walks it from
 * the root for each byte it writes. Equal words give equal bytes, so coded words can be compared
 * as they are.
 */
#include "vocab/word_code.h"

#include "services/text.h"

namespace {

// No code lies from 32 to 64, where the digits and '&' are, so those can be copied and stay
// distinct. Nor is there a code 0, which ends a coded word, or one from 252 up, which would be
// taken for a sharing mark in the word lists.
struct Group {
  const char* letters;
  uint8_t code;
};

// The codes are stored in the indexes and in core.dic.
// clang-format off
constexpr Group kGroups[] = {
    {"A", 1}, {"AB", 2}, {"ABLE", 3}, {"AC", 4}, {"ACC", 5}, {"ADD", 6}, {"AG", 7}, {"AGE", 8}, {"AIN", 9}, {"AL", 10},
    {"AM", 11}, {"AN", 12}, {"ANCE", 13}, {"AP", 14}, {"AR", 15}, {"AS", 16}, {"AT", 17}, {"ATE", 18}, {"AU", 19},
    {"B", 20}, {"BA", 21}, {"BE", 22}, {"BI", 23}, {"BL", 24}, {"BO", 25}, {"BR", 26}, {"BU", 27}, {"C", 28},
    {"CA", 29}, {"CAL", 30}, {"CAN", 31}, {"CAP", 65}, {"CAR", 66}, {"CAT", 67}, {"CEI", 68}, {"CEN", 69}, {"CH", 70},
    {"CHI", 71}, {"CHR", 72}, {"CI", 73}, {"CK", 74}, {"CL", 75}, {"CLE", 76}, {"CO", 77}, {"COM", 78}, {"CON", 79},
    {"COR", 80}, {"COU", 81}, {"CR", 82}, {"CU", 83}, {"CY", 84}, {"D", 85}, {"DA", 86}, {"DE", 87}, {"DEL", 88},
    {"DI", 89}, {"DIF", 90}, {"DIS", 97}, {"DO", 98}, {"DR", 99}, {"DU", 100}, {"DUC", 101}, {"DYNA", 102}, {"E", 103},
    {"EA", 104}, {"ED", 105}, {"EF", 106}, {"EL", 107}, {"ELEC", 108}, {"EM", 109}, {"EN", 110}, {"ENCE", 111},
    {"ENT", 112}, {"EPI", 113}, {"ER", 114}, {"ES", 115}, {"EV", 116}, {"EX", 117}, {"F", 118}, {"FA", 119},
    {"FAN", 120}, {"FE", 121}, {"FIN", 122}, {"FL", 123}, {"FLE", 124}, {"FOR", 125}, {"FR", 126}, {"FUN", 127},
    {"G", 128}, {"GAL", 129}, {"GEN", 130}, {"GHT", 131}, {"GL", 132}, {"GO", 133}, {"GR", 134}, {"GRA", 135},
    {"GU", 136}, {"H", 137}, {"HA", 138}, {"HAR", 139}, {"HE", 140}, {"HO", 141}, {"HOMO", 142}, {"HY", 143},
    {"HYP", 144}, {"I", 145}, {"IAN", 146}, {"IC", 147}, {"IGHT", 148}, {"IM", 149}, {"IN", 150}, {"INTER", 151},
    {"ING", 152}, {"IR", 153}, {"IS", 154}, {"IT", 155}, {"J", 156}, {"JA", 157}, {"JE", 158}, {"K", 159}, {"L", 160},
    {"LA", 161}, {"LE", 162}, {"LI", 163}, {"LO", 164}, {"M", 165}, {"MAN", 166}, {"MENT", 167}, {"META", 168},
    {"MIS", 169}, {"MON", 170}, {"MUNI", 171}, {"N", 172}, {"NA", 173}, {"NE", 174}, {"NO", 175}, {"O", 176},
    {"OB", 178}, {"ON", 179}, {"OP", 180}, {"OR", 181}, {"OU", 182}, {"OVER", 183}, {"P", 184}, {"PA", 185},
    {"PAR", 186}, {"PE", 187}, {"PEND", 188}, {"PER", 189}, {"PH", 190}, {"PIN", 191}, {"PLE", 192}, {"POL", 193},
    {"PRE", 194}, {"PRI", 195}, {"PSYCH", 196}, {"PRO", 197}, {"Q", 198}, {"QU", 199}, {"R", 200}, {"RA", 201},
    {"RE", 202}, {"RI", 203}, {"RO", 204}, {"S", 205}, {"SC", 207}, {"SE", 208}, {"SH", 209}, {"SI", 210},
    {"SION", 211}, {"SL", 212}, {"SO", 213}, {"SP", 214}, {"ST", 215}, {"STR", 216}, {"SUB", 217}, {"SUP", 218},
    {"SW", 219}, {"T", 221}, {"TE", 222}, {"TH", 223}, {"TI", 224}, {"TIAL", 225}, {"TION", 226}, {"TIVE", 227},
    {"TO", 228}, {"TR", 229}, {"TYP", 230}, {"U", 231}, {"UN", 232}, {"V", 233}, {"VE", 234}, {"VEN", 235},
    {"VER", 236}, {"W", 237}, {"WA", 238}, {"WH", 239}, {"X", 240}, {"Y", 241}, {"Z", 242},
};
// clang-format on

// The groups as a tree of letters. Node 0 is the root, so 0 also stands for no node.
struct GroupTree {
  uint8_t child[256]['Z' - 'A' + 1] = {};
  uint8_t code[256] = {};  // 0: no group ends here
};

constexpr GroupTree kTree = [] {
  GroupTree tree;
  // Nodes are numbered in a byte, so the groups together may have at most 255 different
  // beginnings. One more would wrap to 0 and read as no node.
  uint8_t nodes = 0;
  for (const Group& group : kGroups) {
    uint8_t node = 0;
    for (const char* letter = group.letters; *letter; ++letter) {
      uint8_t& child = tree.child[node][*letter - 'A'];
      // Groups with the same beginning share its nodes: INTER adds INT, INTE and INTER below the
      // node of IN, and the first two keep code 0 because no group ends there.
      node = child ? child : (child = ++nodes);
    }
    tree.code[node] = group.code;
  }
  return tree;
}();

}  // namespace

uint8_t* Compress_Word(const char* word, uint8_t* out) {
  while (*word) {
    // Each single capital is a group too, so the byte copied below remains only for characters
    // that are not capitals, and every round moves on by at least one.
    const char* next = word + 1;
    *out = *word;
    // "INTO" gives 150 for IN, goes on through INT, which could still become INTER, and fails at
    // the O. `word` is past the O by then, so the next round has to start from `next`, at the T,
    // where TO gives 228.
    for (uint8_t node = 0; Is_Upper(*word) && (node = kTree.child[node][*word++ - 'A']) != 0;) {
      if (kTree.code[node] == 0) continue;
      *out = kTree.code[node];
      next = word;
    }
    word = next;
    ++out;
  }
  *out = 0;
  return out;
}

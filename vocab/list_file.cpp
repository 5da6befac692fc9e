/*
 * Turns a list file into a table of values with subject numbers, which Find_Subjx searches by
 * bisection. Load_Subjx_Table takes the count from the header to size one block, copies the text
 * into it, and has the settings and then the lines parsed in place. Values, keys and version point
 * into that text, so the block has to live as long as the table. Table 0 must be loaded before the
 * others, whose keys are translated through it.
 */
#include "vocab/list_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/file.h"
#include "services/settings.h"
#include "services/text.h"
#include "services/values.h"
#include "store/layout.h"
#include "store/memory.h"
#include "vocab/list_text.h"

namespace {

constexpr size_t kCountSearchBytes = 259;
constexpr uint16_t kCountMissing = 9;

void Parse_Links(char* text, LSTDESC* table) {
  std::ranges::fill(table->link, 0);
  char* number;
  if (!Find_Key(text, "!link=", &number)) return;
  // Without this cut, numbers on later lines would be taken for links. A line "!link=3,7" gives 3,
  // 7, 0, 0.
  Cut_At_Ctrl(number);
  for (size_t i = 0; i < kListLinks && *number; ++i, number = Next_Number(number)) {
    table->link[i] = Leading_Number(number);
  }
}

// The length is tested first, so that a short line is not judged by a character of the next one.
// With a column of 5, "12000=TEXT" is data.
bool Is_Data_Line(const char* line, size_t column) {
  return !Is_One_Of(line[0], ';', '!') && std::strcspn(line, "\r\n") > column && line[column] == '=';
}

// 0 for a key that is no code which the indexes can hold.
uint16_t Subject_Code(const char* key) {
  if (!Is_Digit(key[0]) || !(Is_Digit(key[1]) || key[1] == '?')) return 0;
  char digits[kSubjectCodeLength + 1];
  Fill_Field(digits, sizeof digits, key);
  Wild_To_Zero(digits);
  const long code = Leading_Number(digits);
  return code < kSubjectCodes ? code : 0;
}

LSTELEM Cut_Data_Line(char* line, LSTDESC* tables, uint16_t n) {
  LSTDESC& table = tables[n];
  // Overwrites the '=' and so separates key and value. Each is then cut at its first space: with a
  // fixed_size of 5, "AB   =CD EF" gives the key AB and the value CD.
  line[table.fixed_size] = '\0';
  const char *key = Cut_At_Space(line), *value = Cut_At_Space(line + table.fixed_size + 1);
  table.max_var_size = std::max(table.max_var_size, Token_Len(value));
  if (n == 0) return {value, Subject_Code(key)};
  // A key that table 0 does not have gives the number 0, which makes Parse_List_Body drop the
  // line.
  const LSTELEM* subject = Find_Subjx(&tables[0], key);
  return {value, subject ? subject->number : uint16_t{0}};
}

}  // namespace

uint16_t Load_Subjx_Table(LSTDESC* tables, uint16_t n) {
  char directory[kPathSize] = "";
  Get_Ini_Dir(directory);
  os::Status rc;
  const os::FileGuard file(os::Open(Format("%s./SUBJX%3.3u.LST", directory, n), "rb+", &rc));
  std::string bytes;
  if (rc != os::kOk || (rc = os::Read_Whole(file.get(), &bytes)) != os::kOk) return rc;

  LSTDESC& table = tables[n];
  // The count is looked for in the first 259 bytes only. If it is not there, number_elements
  // becomes 0 and no line is loaded.
  Parse_List_Header(bytes.substr(0, kCountSearchBytes).data(), &table, 1);
  // The block holds the elements, then for table 0 the keys, then the text. Parse_List_Body finds
  // the place of the keys from the same count.
  const size_t arrays = table.number_elements * (sizeof(LSTELEM) + (n == 0 ? sizeof *subjx_keys : 0));
  char* block = Make_Scratch<char>(arrays + bytes.size() + 1).release();
  if (!block) return os::kNoMemory;
  table.elements = reinterpret_cast<LSTELEM*>(block);
  char* text = block + arrays;
  bytes.copy(text, bytes.size());
  // Has to come before the body, since fixed_size decides which lines are data.
  Parse_List_Header(text, &table, 0);
  Parse_List_Body(text, bytes.size(), tables, n);
  std::printf("Loading Subject Translation Table %3.3u Complete!\n", n);
  return os::kOk;
}

uint16_t Parse_List_Header(char* text, LSTDESC* table, int first) {
  if (first) return Get_Key_Num(text, "!number_elements=", &table->number_elements) ? 0 : kCountMissing;
  Get_Key_Num(text, "!fixed_size=", &table->fixed_size);
  Get_Key_Num(text, "!max_var_size=", &table->max_var_size);
  // The cuts end the text for any later search, so they come last.
  if (!Find_Key(text, "!version=", &table->version)) table->version = nullptr;
  Parse_Links(text, table);
  Cut_At_Ctrl(table->version);
  return 0;
}

uint16_t Parse_List_Body(char* text, size_t length, LSTDESC* tables, uint16_t n) {
  LSTDESC& table = tables[n];
  if (n == 0) subjx_keys = reinterpret_cast<const char**>(table.elements + table.number_elements);
  // The maximum keeps `end` at the start of an empty text, so the loop below does not run.
  char* const end = text + std::max<size_t>(length, 1) - 1;
  *end = '\0';

  uint16_t loaded = 0;
  for (char* line = text; line < end && loaded < table.number_elements;) {
    const bool is_data = Is_Data_Line(line, table.fixed_size);
    // The end must be found before Cut_Data_Line writes its NULs, at which a later search would
    // stop.
    char* line_end = is_data ? line + std::strcspn(line, "\r\n") : std::find_if(line, end, Is_Control);
    if (is_data) {
      if (n == 0) subjx_keys[loaded] = line;
      table.elements[loaded] = Cut_Data_Line(line, tables, n);
      // The next line overwrites the place of an element with the number 0.
      if (table.elements[loaded].number != 0) ++loaded;
    }
    line = line_end == end ? end : Skip_Spaces(line_end + 1);
  }

  if (loaded != table.number_elements) {
    std::printf("For %u founded %u should be %u\n", n, loaded, table.number_elements);
  }
  table.number_elements = loaded;
  // Table 0 has to come sorted from its file: sorting its elements here would part them from
  // subjx_keys, which runs parallel to them.
  if (n != 0) {
    std::stable_sort(table.elements, table.elements + loaded,
                     [](LSTELEM a, LSTELEM b) { return Cmp_Subjx(&a, &b) < 0; });
  }
  return 0;
}

// Relies on the elements being in the order of Cmp_Subjx.
const LSTELEM* Find_Subjx(const LSTDESC* table, const char* text) {
  const LSTELEM wanted{text, 0};
  const int index = Bisect(table->number_elements, [&](int i) { return Cmp_Subjx(&wanted, &table->elements[i]); });
  return index < 0 ? nullptr : &table->elements[index];
}

int Cmp_Subjx(const LSTELEM* a, const LSTELEM* b) { return Compare_No_Case(a->value, b->value); }

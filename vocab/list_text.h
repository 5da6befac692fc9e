// Small operations on the text of a list file. Those that answer a pointer pass a null one through.
#pragma once

#include <cstdint>

// The characters before the first white space.
uint16_t Token_Len(const char* s);

// Ends the string at its first white space, and answers the string.
char* Cut_At_Space(char* s);

// Ends the string at the first control character behind its first character, and answers that end.
char* Cut_At_Ctrl(char* s);

char* Skip_Spaces(char* s);
char* Skip_To_Digit(char* s);
char* Skip_Digits(char* s);

// The start of the number after the next one.
char* Next_Number(char* s);

// *value becomes what follows the key and the blanks behind it on its line, or null without the key. 1 when that is not
// empty, that is when the line does not end there.
int Find_Key(char* text, const char* key, char** value);
int Get_Key_Num(char* text, const char* key, uint16_t* number);

// Turns every '?' into '0' and answers how many.
uint16_t Wild_To_Zero(char* s);

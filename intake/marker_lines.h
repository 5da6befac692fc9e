// The lines with which a wire frames its text: datelines, time stamps, tags and trailers. They are not indexed.
#pragma once

// 1 for such a line of Cur_Feed, else 0. `line` is its first word character, `prevch` the character before that. A
// trailer may set no_scan or more_seen.
int Is_Wire_Marker_Line(const char* line, char prevch);

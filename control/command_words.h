// Word scan of the command lines ("go", "setoption").
#pragma once

// Word scan with the semantics of strtok on blanks: runs of blanks separate, and the blank after
// each word is overwritten by the end of the string as the scan reaches it. nullptr at the end
// of the line.
inline char* next_word(char** cursor) {
  char* p = *cursor;
  while (*p == ' ') ++p;
  if (*p == 0) {
    *cursor = p;
    return nullptr;
  }
  char* word = p;
  while (*p != 0 && *p != ' ') ++p;
  if (*p == ' ') *p++ = 0;
  *cursor = p;
  return word;
}

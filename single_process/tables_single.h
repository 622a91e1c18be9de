// The two large start-up tables of the single-process revision, taken from this process's own
// memory instead of the shared mappings of the multi-process revision. init_tables
// (board/tables.cpp) calls these in place of its mappings; everything else it builds is the same.
#pragma once

// Takes the 861,184-byte block for SLIDER_ATTACKS and writes every entry of every square's
// bishop and rook block in the build's index form. Needs the masks, shifts and offsets.
void build_slider_tables();

// Takes the zeroed 7,558,272-byte block for MATERIAL_TABLE; build_material_table fills it.
void take_material_table();

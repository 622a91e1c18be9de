/*
 * Each function takes one block through take_required_block and stores it in a global pointer, but
 * only the slider block is also filled here.
 */
#include "single_process/tables_single.h"

#include "board/build_config.h"
#include "board/tables.h"
#include "eval/material.h"
#include "single_process/process_memory_single.h"

void build_slider_tables() {
  SLIDER_ATTACKS =
      static_cast<u64*>(take_required_block(SLIDER_TABLE_BYTES, "slider attack table"));
  fill_slider_table(SLIDER_ATTACKS, kPext);
}

void take_material_table() {
  MATERIAL_TABLE =
      static_cast<MaterialEntry*>(take_required_block(MATERIAL_TABLE_BYTES, "material table"));
}

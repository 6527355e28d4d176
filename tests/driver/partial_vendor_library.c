/* A stand-in driver library that exports every QL60258 routine except QL60258_TC_set and
   QL60258_timer_stop. The loader tests use it to see a library with missing routines refused
   and to check which directories the loader searches. Every routine succeeds and fills its
   cells with 0. */
#include <stdint.h>

/* The interrupt routine type QL60258_IRQ_process_link takes: a function from int32_t to int32_t. */
typedef int32_t (*irq_routine)(int32_t);

/* Every routine here returns 0, the success result. */
int32_t QL60258_initial(void) {
  return 0;
}
int32_t QL60258_close(void) {
  return 0;
}

/* Both out-cells are written with 0. */
int32_t QL60258_info(int16_t card, int32_t* a, int32_t* b) {
  (void)card;
  *a = 0;
  *b = 0;
  return 0;
}

/* Each reading routine writes 0 into its one cell and ignores its other arguments. */
int32_t QL60258_config_read(int16_t card, int16_t* word) {
  (void)card;
  *word = 0;
  return 0;
}

int32_t QL60258_config_set(int16_t card, int16_t word) {
  (void)card;
  (void)word;
  return 0;
}

int32_t QL60258_port_read(int16_t card, int16_t port, int16_t* value) {
  (void)card;
  (void)port;
  *value = 0;
  return 0;
}

int32_t QL60258_port_set(int16_t card, int16_t port, int16_t value) {
  (void)card;
  (void)port;
  (void)value;
  return 0;
}

int32_t QL60258_point_read(int16_t card, int16_t port, int16_t bit, int16_t* state) {
  (void)card;
  (void)port;
  (void)bit;
  *state = 0;
  return 0;
}

int32_t QL60258_point_set(int16_t card, int16_t port, int16_t bit, int16_t state) {
  (void)card;
  (void)port;
  (void)bit;
  (void)state;
  return 0;
}

int32_t QL60258_debounce_time_set(int16_t card, int16_t port, int16_t setting) {
  (void)card;
  (void)port;
  (void)setting;
  return 0;
}

int32_t QL60258_debounce_time_read(int16_t card, int16_t port, int16_t* setting) {
  (void)card;
  (void)port;
  *setting = 0;
  return 0;
}

int32_t QL60258_IRQ_mask_set(int16_t card, int16_t source, int16_t mask) {
  (void)card;
  (void)source;
  (void)mask;
  return 0;
}

int32_t QL60258_IRQ_mask_read(int16_t card, int16_t source, int16_t* mask) {
  (void)card;
  (void)source;
  *mask = 0;
  return 0;
}

/* Always reports 0 for any card and item, so an interrupt read through this library never sees a
   set status. */
int32_t QL60258_IRQ_status_read(int16_t card, int16_t item, int16_t* value) {
  (void)card;
  (void)item;
  *value = 0;
  return 0;
}

int32_t QL60258_IRQ_polarity_set(int16_t card, int16_t polarity) {
  (void)card;
  (void)polarity;
  return 0;
}

int32_t QL60258_IRQ_polarity_read(int16_t card, int16_t* polarity) {
  (void)card;
  *polarity = 0;
  return 0;
}

/* The routine is neither stored nor called: linking through this library never calls back into the
   program. */
int32_t QL60258_IRQ_process_link(int16_t card, irq_routine routine) {
  (void)card;
  (void)routine;
  return 0;
}

/* The enable cell is set to 0 like every other out-cell. */
int32_t QL60258_IRQ_enable(int16_t card, int32_t* cell) {
  (void)card;
  *cell = 0;
  return 0;
}

int32_t QL60258_IRQ_disable(int16_t card) {
  (void)card;
  return 0;
}

/* Writes 0 into the 32-bit cell whatever card and register are given. */
int32_t QL60258_TC_read(int16_t card, int16_t reg, int32_t* value) {
  (void)card;
  (void)reg;
  *value = 0;
  return 0;
}

int32_t QL60258_timer_set(int16_t card, int32_t time_constant) {
  (void)card;
  (void)time_constant;
  return 0;
}

int32_t QL60258_timer_start(int16_t card) {
  (void)card;
  return 0;
}

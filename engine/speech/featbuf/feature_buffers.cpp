#include "engine/speech/featbuf/feature_buffers.h"

int alloc_custom_type(pool_map* heap, mfcc_buffer** out) { return alloc_pooled_elem(heap, out); }
int alloc_custom_type(pool_map* heap, ftbk_buffer** out) { return alloc_pooled_elem(heap, out); }
int free_custom_type(mfcc_buffer* buffer, pool_map* heap) { return free_pooled_elem(buffer, heap); }
int free_custom_type(ftbk_buffer* buffer, pool_map* heap) { return free_pooled_elem(buffer, heap); }
int alloc_custom_type(pool_map* heap, pitch_buffer** out) { return alloc_pooled_elem(heap, out); }
int free_custom_type(pitch_buffer* buffer, pool_map* heap) { return free_pooled_elem(buffer, heap); }

/*
 * Routes items of normalised text to processors that share one buffer, flushing the outgoing
 * processor before the next one is attached. A listener records the internal language, the text
 * range and other settings; it rebuilds nothing itself, and fe_dispatch_item acts on a change when
 * the next item comes. Processors are addressed by their index in created, and picked maps query
 * kinds to such indices, so several kinds may share one processor. Inside the region the order is
 * fixed: processors of the general queries, then one for the text range, then the buffer over the
 * room left; release runs backwards.
 */
#include "engine/text/txtfe/dispatch.h"

#include "engine/text/txtfe/instance.h"
#include "engine/text/txtfe/names.h"
#include "engine/text/txtfe/symbols.h"

namespace txtfe {

namespace {

// Names are compared by address, so a notifier has to pass the shared name constants, not merely
// an equal string.
std::intptr_t dispatch_on_param(fe_context*, void* user, const char* name, std::intptr_t value) {
  auto* d = static_cast<fe_dispatcher*>(user);
  if (name == fe_name_inner_language) {
    const auto* language = reinterpret_cast<const std::uint8_t*>(value);
    // A different descriptor just marks the picks as stale; the rebuild waits for the next item,
    // where the current processor can still be flushed. The test is on the pointer, so repeating
    // the same descriptor causes no rebuild.
    if (language != d->language) d->repick = 1;
    d->language = language;
  } else if (name == fe_name_text_range) {
    d->text_range = value;
  } else if (name == fe_name_prosody) {
    d->prosody = value != 0 ? 1 : 0;
  } else if (name == fe_name_user_mode) {
    d->user_mode = value == 3 ? 0 : static_cast<std::uint8_t>(value);
  }
  return 0;
}

void dispatch_flag(fe_context* context, std::uint16_t flag) {
  if (context->instance != nullptr) context->instance->unit_flags = static_cast<std::uint16_t>(context->instance->unit_flags | flag);
}

fe_processor* dispatch_processor(const fe_dispatcher* d, std::uint8_t index) {
  // fe_no_processor (255) lies beyond any possible count here, so it gives null without a test of
  // its own.
  return index < d->created_count ? d->created[index].processor : nullptr;
}

int dispatch_flush_current(fe_context* context, fe_dispatcher* d) {
  fe_processor* p = dispatch_processor(d, d->current);
  d->current = fe_no_processor;
  return p != nullptr ? p->ops->flush(context, p) : 0;
}

// The processors' buffer: all the free room of the region.
void dispatch_take_buffer(fe_context* context, fe_dispatcher* d) {
  // Rounded down to a multiple of 8: 1003 free bytes give a buffer of 1000. As this uses up the
  // region, whatever else must live there has to be allocated first.
  const std::size_t room = fe_heap_free_bytes(context->heap) & ~static_cast<std::size_t>(7);
  d->buffer = room != 0 ? static_cast<std::uint8_t*>(fe_alloc_high(room, context->heap)) : nullptr;
  d->buffer_size = d->buffer != nullptr ? static_cast<std::uint32_t>(room) : 0;
}

void dispatch_give_buffer(fe_context* context, fe_dispatcher* d) {
  // The heap is told a size and no address, so the buffer must be the latest block taken and
  // buffer_size still the size it was taken with.
  if (d->buffer != nullptr) fe_free_high(d->buffer_size, context->heap);
  d->buffer = nullptr;
  d->buffer_size = 0;
}

// An item longer than the processors' buffer is cut at a character boundary (the unit is flagged
// as cut), so no processor writes past the buffer.
std::uint32_t dispatch_fit(fe_context* context, const fe_dispatcher* d, const std::uint8_t* text, std::uint32_t n) {
  if (n <= d->buffer_size) return n;
  std::uint32_t fit = 0;
  while (fit < n) {
    // A byte from 0x80 up opens a two-byte character. With a buffer of 5 bytes and three such
    // characters, fit goes to 2, then 4, and stops because 6 would pass 5.
    const std::uint32_t size = text[fit] >= 0x80 ? 2 : 1;
    if (fit + size > d->buffer_size) break;
    fit += size;
  }
  dispatch_flag(context, fe_unit_cut);
  return fit;
}

void dispatch_pick_range(fe_context* context, fe_dispatcher* d) {
  const std::uint8_t before = d->created_count;
  d->picked[fe_pick_range] = fe_pick_processor(context, d, 11, d->text_range);
  // The count grows just when the pick had to make a processor. One that already served another
  // query is shared and must survive when the range is given up.
  d->range_new = d->created_count != before ? 1 : 0;
  d->range_picked = d->text_range;
}

// Gives back the buffer and a range processor made for the range (the region is current).
void dispatch_release_range(fe_context* context, fe_dispatcher* d) {
  // The buffer was taken last and goes back first. A processor made for the range is the newest in
  // created, so the top entry is the right one to release.
  dispatch_give_buffer(context, d);
  if (d->range_new != 0 && d->created_count != 0) {
    fe_processor* p = d->created[--d->created_count].processor;
    p->ops->release(context, p);
  }
  d->range_new = 0;
  d->picked[fe_pick_range] = fe_no_processor;
}

void dispatch_release_all(fe_context* context, fe_dispatcher* d) {
  fe_frame_push(d->frame, context->heap);
  dispatch_release_range(context, d);
  while (d->created_count != 0) {
    fe_processor* p = d->created[--d->created_count].processor;
    p->ops->release(context, p);
  }
  // The picks are indices into created, which is empty now.
  for (std::uint8_t& p : d->picked) p = fe_no_processor;
  d->current = fe_no_processor;
  fe_frame_pop(context->heap);
}

// Expects earlier processors to have been released, because the count is simply set to 0. Once the
// status word drops, the remaining picks and the buffer are skipped.
void dispatch_pick_all(fe_context* context, fe_dispatcher* d) {
  fe_frame_push(d->frame, context->heap);
  d->created_count = 0;
  for (std::uint8_t& p : d->picked) p = fe_no_processor;
  for (int q = 0; q < 5 && context->status != 0; ++q) d->picked[q] = fe_pick_processor(context, d, fe_query_kinds[q], 0);
  d->range_new = 0;
  // Comes after the five general queries, so that a processor made for the range is on top and can
  // be replaced alone.
  if (context->status != 0 && d->text_range != 0) dispatch_pick_range(context, d);
  if (context->status != 0) dispatch_take_buffer(context, d);
  fe_frame_pop(context->heap);
  d->repick = 0;
}

// Swaps the range processor and leaves the others in place. The buffer has to go and come back
// too, because it was taken after that processor and its size depends on what the new one leaves
// free.
void dispatch_repick_range(fe_context* context, fe_dispatcher* d) {
  fe_frame_push(d->frame, context->heap);
  dispatch_release_range(context, d);
  dispatch_pick_range(context, d);
  if (context->status != 0) dispatch_take_buffer(context, d);
  fe_frame_pop(context->heap);
}

// The processor an item of the kind goes to, fe_no_processor when it is dropped.
std::uint8_t dispatch_target(fe_context* context, const fe_dispatcher* d, std::uint8_t kind) {
  const std::uint8_t language = fe_dispatch_language(d);
  const bool range = d->text_range != 0;
  switch (kind) {
    case fe_item_tag:
      return d->picked[fe_pick_q1];
    case fe_item_symbol:
      return d->picked[fe_pick_q3];
    case fe_item_range:
      return d->picked[fe_pick_q2];
    case fe_item_hanzi:
    case fe_item_pinyin:
    case fe_item_kana:
      // Under English this text is skipped even inside a text range, as the range is looked at
      // later.
      if (language == 1) {
        dispatch_flag(context, fe_unit_skipped);
        return fe_no_processor;
      }
      {
        const std::uint8_t target = range ? d->picked[fe_pick_range] : d->picked[fe_pick_q12];
        if (target == fe_no_processor) dispatch_flag(context, fe_unit_skipped);  // no processor reads it
        return target;
      }
    case fe_item_word:
    case fe_item_pinyin_letters:
    case fe_item_phrase_word:
      if (range) return d->picked[fe_pick_range];
      // Under Chinese the Chinese processor reads English words of mixed text; one it leaves is
      // skipped text (flagged in fe_dispatch_item).
      if (language == 0) return d->picked[fe_pick_q12];
      // Reached by languages other than Chinese, the unset value 255 included. Digits are
      // stricter: outside a range they need language 0 or 1 and are dropped otherwise.
      return d->picked[fe_pick_q13];
    case fe_item_digits:
    case fe_item_digits_6:
    case fe_item_number:
    case fe_item_digits_12:
      if (range) return d->picked[fe_pick_range];
      if (language == 0) return d->picked[fe_pick_q12];
      return language == 1 ? d->picked[fe_pick_q13] : fe_no_processor;
    default:
      return fe_no_processor;
  }
}

// Undoes the creation backwards: processors, region, listener, then the record itself.
void dispatch_release(fe_context* context, fe_dispatcher* d) {
  dispatch_release_all(context, d);
  fe_frame_close(d->frame, context->heap);
  fe_unlisten(d->listeners, context->heap);
  fe_free_high(sizeof(fe_dispatcher), context->heap);
}

void dispatch_reset(fe_context* context, fe_dispatcher* d) {
  fe_notify(d->listeners, -1, context, fe_name_no_l3);
  d->current = fe_no_processor;
}

int dispatch_flush(fe_context* context, fe_dispatcher* d) { return dispatch_flush_current(context, d); }

const fe_dispatcher_ops dispatch_ops = {dispatch_release, dispatch_reset, dispatch_flush, fe_emit_item};

}  // namespace

std::uint8_t fe_dispatch_language(const fe_dispatcher* dispatcher) {
  return dispatcher->language != nullptr ? dispatcher->language[0] : 255;
}

fe_dispatcher* fe_dispatcher_create(fe_context* context, fe_factory* const factories[fe_factory_count],
                                    fe_listener** listeners) {
  auto* d = static_cast<fe_dispatcher*>(fe_alloc_high(sizeof(fe_dispatcher), context->heap));
  if (d == nullptr) {
    context->status = 0;
    return nullptr;
  }
  fe_memzero(sizeof(fe_dispatcher), d);
  d->ops = &dispatch_ops;
  for (int i = 0; i < fe_factory_count; ++i) d->factories[i] = factories[i];
  d->factory_count = fe_factory_count;
  d->listeners = listeners;
  d->current = fe_no_processor;
  for (std::uint8_t& p : d->picked) p = fe_no_processor;
  // Notifications may write into d from here on, so it has been cleared and filled first.
  if (!fe_listen(context, listeners, dispatch_on_param, d)) return nullptr;
  d->frame = fe_frame_open(context);
  if (d->frame == nullptr) return nullptr;
  // The first language descriptor to arrive differs from the null stored in d, so these picks are
  // made again at the item after it.
  dispatch_pick_all(context, d);
  return context->status != 0 ? d : nullptr;
}

std::uint8_t fe_pick_processor(fe_context* context, fe_dispatcher* dispatcher, std::uint8_t query_kind,
                               std::intptr_t extra) {
  int best = -1;
  std::uint8_t priority = 0;
  for (std::uint32_t i = 0; i < dispatcher->factory_count; ++i) {
    fe_factory* f = dispatcher->factories[i];
    if (f == nullptr) continue;
    const std::uint8_t p = f->ops->query(context, f, query_kind, extra);
    if (context->status == 0) return fe_no_processor;
    // Strictly greater, so priority 0 cannot win and on a tie the lower index keeps the pick:
    // priorities 0, 2, 3, 3 choose index 2.
    if (p > priority) {
      priority = p;
      best = static_cast<int>(i);
    }
  }
  if (best < 0) return fe_no_processor;
  // A factory that has already made a processor serves further query kinds with the same one.
  for (std::uint8_t k = 0; k < dispatcher->created_count; ++k)
    if (dispatcher->created[k].factory == best) return k;
  if (dispatcher->created_count >= fe_factory_count) return fe_no_processor;
  fe_factory* f = dispatcher->factories[best];
  fe_processor* p = f->ops->create(context, f);
  if (p == nullptr) {
    context->status = 0;  // the work area is exhausted
    return fe_no_processor;
  }
  dispatcher->created[dispatcher->created_count] = {static_cast<std::uint8_t>(best), p};
  return dispatcher->created_count++;
}

int fe_dispatch_item(fe_context* context, fe_dispatcher* d, std::uint8_t kind, const std::uint8_t* text, int length) {
  if (context->status == 0 || text == nullptr) return 0;
  // A length of -1 is measured; other negative lengths count as 0.
  std::uint32_t n = length == -1 ? static_cast<std::uint32_t>(fe_strlen(reinterpret_cast<const char*>(text)))
                                 : static_cast<std::uint32_t>(length < 0 ? 0 : length);
  bool offer = false;
  if (d->repick != 0) {
    // The flush needs the old processor, so it comes before the release. Afterwards current is
    // empty, so the item is routed afresh and its processor attached to the new buffer.
    dispatch_flush_current(context, d);
    dispatch_release_all(context, d);
    if (context->status != 0) dispatch_pick_all(context, d);
  } else if (d->text_range != 0 && d->text_range != d->range_picked) {
    if (d->current != fe_no_processor && d->current == d->picked[fe_pick_range]) dispatch_flush_current(context, d);
    dispatch_repick_range(context, d);
  } else {
    // The current processor gets first refusal whatever the kind, which keeps a run of mixed kinds
    // together.
    offer = d->current != fe_no_processor;
  }
  if (context->status == 0) return 0;
  if (offer) {
    fe_processor* p = dispatch_processor(d, d->current);
    const int r = p->ops->process(context, p, kind, text, dispatch_fit(context, d, text, n));
    if (r != 0 || context->status == 0) return r;
  }
  const std::uint8_t target = dispatch_target(context, d, kind);
  const bool changed = d->current != target;
  if (changed) {
    const std::uint8_t before = d->current;
    // The processors share one buffer, so the outgoing one must finish before another is attached
    // to it.
    dispatch_flush_current(context, d);
    if (context->status == 0) return 0;
    if (before != d->picked[fe_pick_q1]) fe_notify(d->listeners, -1, context, fe_name_no_l3);
    if (context->status == 0) return 0;
  }
  d->current = target;
  fe_processor* p = dispatch_processor(d, target);
  int r = 0;
  if (p != nullptr) {
    // A processor that stays current is not attached again and so keeps the text it has gathered.
    if (changed) p->ops->attach(context, p, d->buffer, d->buffer_size);
    r = p->ops->process(context, p, kind, text, dispatch_fit(context, d, text, n));
  }
  const bool word = kind == fe_item_word || kind == fe_item_pinyin_letters || kind == fe_item_phrase_word;
  if (r == 0 && context->status != 0 && word && d->text_range == 0 && fe_dispatch_language(d) == 0)
    dispatch_flag(context, fe_unit_skipped);
  return r;
}

}  // namespace txtfe

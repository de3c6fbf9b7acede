/*
 * Keeps a whole practice world as one JSON text in a compile-time constant, with no code here to
 * parse it. Items point to their pack by id and "three" points to items by id, so an id has to
 * change everywhere at once. The compiler sees only a string, so a missing comma or a dangling id
 * still builds.
 */
#pragma once

// The stand-in's practice material for the "english" plug-in: a few items
// with their stages, tokens, halves, sentence blocks and memory aids, and the
// packs they belong to. Used whenever the world holds no "english" member of
// its own.

#include <string_view>

namespace standin::zib {

// Each pack's "count" is written by hand and matches its items, three and three, so adding an item
// means raising it. Only cafe-1 carries tokens, halves, blocks and memory; the other items have
// just text, translation and steps, so a reader must accept those members being absent. Positions
// count from 0: pick [1] takes "a tea" from the axis options, base [0] matches the row with "a
// coffee", and "block": 1 in memory ties its Chinese part to "a coffee, please.". The raw string
// ends at the first parenthesis followed by json and a quote, so the text must not contain that
// sequence.
inline constexpr std::string_view kEnglishWorld = R"json({
  "version": 1,
  "allTitle": "All sentences",
  "packs": [{"id": "cafe", "title": "At the café", "count": 3}, {"id": "travel", "title": "Travel", "count": 3}],
  "today": {"typed": 0, "seconds": 0, "streak": 2},
  "session": null,
  "three": {"date": "2026-01-01", "done": false, "ids": ["cafe-1", "cafe-2", "travel-1"]},
  "items": [
    {"id": "cafe-1", "pack": "cafe", "text": "I would like a coffee, please.", "zh": "请给我一杯咖啡。",
     "steps": [{"text": "coffee", "kind": "word", "zh": "咖啡", "tokens": [{"text": "coffee", "ipa": "ˈkɒfi", "zh": "咖啡"}]},
               {"text": "would like", "kind": "phrase", "zh": "想要"}],
     "tokens": [{"text": "I"}, {"text": "would"}, {"text": "like"}, {"text": "a"}, {"text": "coffee", "punct": ","}, {"text": "please", "punct": "."}],
     "halves": [{"text": "I would like a coffee,", "kind": "half", "zh": "我想要一杯咖啡，"}, {"text": "please.", "kind": "half", "zh": "谢谢。"}],
     "blocks": {"axes": [{"label": "what", "options": ["a coffee", "a tea"]}], "base": [0],
                "rows": [{"pick": [0], "en": "I would like a coffee, please.", "zh": "请给我一杯咖啡。"},
                         {"pick": [1], "en": "I would like a tea, please.", "zh": "请给我一杯茶。", "why": "another drink"}]},
     "memory": {"blocks": ["I would like", "a coffee, please."],
                "zh": [{"text": "请给我", "block": 0}, {"text": "一杯咖啡。", "block": 1}],
                "notes": [{"block": 0, "text": "would like is the polite want"}]}},
    {"id": "cafe-2", "pack": "cafe", "text": "Can I pay by card?", "zh": "可以刷卡吗？",
     "steps": [{"text": "pay", "kind": "word", "zh": "付钱"}, {"text": "by card", "kind": "phrase", "zh": "用卡"}]},
    {"id": "cafe-3", "pack": "cafe", "text": "It's too hot to drink.", "zh": "太烫了，没法喝。",
     "steps": [{"text": "hot", "kind": "word", "zh": "烫"}]},
    {"id": "travel-1", "pack": "travel", "text": "Where is the station?", "zh": "车站在哪里？",
     "steps": [{"text": "station", "kind": "word", "zh": "车站"}]},
    {"id": "travel-2", "pack": "travel", "text": "A ticket to Leeds.", "zh": "一张去利兹的票。",
     "steps": [{"text": "ticket", "kind": "word", "zh": "票"}]},
    {"id": "travel-3", "pack": "travel", "text": "The train is late.", "zh": "火车晚点了。",
     "steps": [{"text": "late", "kind": "word", "zh": "晚点"}]}
  ]
})json";

}  // namespace standin::zib

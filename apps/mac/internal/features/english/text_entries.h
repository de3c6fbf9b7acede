/*
 * Holds the practice's wording as lists of rows that stay inert until some code expands them. Each
 * list macro takes the name of another macro and applies it to every row, so the code that expands
 * it decides whether a row becomes a member, a value or something else. Fixed texts are spread
 * over the lists A to F, and texts with placeholders over a separate A to C, so whoever wants the
 * whole table must expand every list of both kinds. A new list has to be added at each place that
 * expands them.
 */
#pragma once

// The practice's fixed texts in table order, English then Simplified Chinese:
// TEXT(Key, English, Chinese). Included where the table is declared and where
// its two instances are filled, so that both always hold the same entries.

// clang-format off
#define KUVO_ENGLISH_FIXED_TEXTS_A(TEXT) \
  TEXT(BlocksBack, "Back to English", "回到 English") \
  TEXT(BlocksTitle, "Sentence blocks", "句子积木") \
  TEXT(BlocksPrevious, "Previous sentence", "上一句") \
  TEXT(BlocksNext, "Next sentence", "下一句") \
  TEXT(BlocksHelp, "Change a block to see how the sentence changes. Click the sentence to hear it.", "换一块积木，看看句子怎么变。点句子可以听读音。") \
  TEXT(BlocksRead, "Read sentence", "读句子") \
  TEXT(BlocksMissing, "This combination isn’t available. Try another block.", "没有这个组合，换一块试试。") \
  TEXT(BlocksOriginal, "Original sentence: the one you learned on the board today", "原句：今天在板上学过的那句") \
  TEXT(BlocksReset, "Reset sentence", "还原句子") \
  TEXT(BuildErrorAI, "Can’t reach your AI. Check your AI settings.", "连不上你的 AI，请检查 AI 设置。") \
  TEXT(BuildErrorFormat, "The AI’s response wasn’t in the right format. Click Retry to try again.", "AI 的回复格式不对，点重试再来一次。") \
  TEXT(BuildErrorTooLong, "That’s too long. Paste up to 4,000 characters.", "太长了，最多粘贴 4,000 个字符。") \
  TEXT(BuildErrorInvalid, "This content isn’t valid. Try something else.", "这段内容用不了，换一段试试。") \
  TEXT(BuildErrorNetwork, "Can’t connect right now. Click Retry to try again.", "现在连不上，点重试再来一次。") \
  TEXT(BuildQueued, "Queued…", "排队中…") \
  TEXT(BuildSplitting, "Splitting sentences…", "正在拆句…") \
  TEXT(BuildPreparing, "Preparing…", "正在准备…") \
  TEXT(BuildOneField, "Paste English or describe a scene, using just one field.", "粘贴英文或描述场景，只填一栏就好。") \
  TEXT(BuildPollFailed, "Can’t load course progress right now. Try again later.", "现在读不到课程进度，稍后再试。") \
  TEXT(BuildPacksFailed, "Can’t load courses right now. Try again later.", "现在读不到课程，稍后再试。") \
  TEXT(BuildNew, "New course", "新课程") \
  TEXT(BuildRetry, "Retry", "重试") \
  TEXT(BuildClose, "Close", "关闭") \
  TEXT(BuildUnsupported, "This Mac doesn’t support creating courses yet.", "这台 Mac 还不支持创建课程。") \
  TEXT(BuildPastePlaceholder, "Paste some English", "粘贴一段英文") \
  TEXT(BuildSceneHint, "Or describe a scene, such as ordering coffee on a business trip", "或者描述一个场景，比如出差时点咖啡") \
  TEXT(BuildScenePlaceholder, "Describe a scene", "描述一个场景") \
  TEXT(BuildSceneExample, "Ordering coffee on a business trip", "出差时点咖啡") \
  TEXT(BuildCountLabel, "Number of sentences", "句子数量") \
  TEXT(BuildSubmitting, "Submitting…", "正在提交…") \
  TEXT(BuildGenerate, "Generate", "生成") \
  TEXT(PracticeSettingsTitle, "Practice settings", "练习设置") \
  TEXT(EntryEmpty, "No sentences to type yet. Run weave_sets.py in phrase-loom on the Mac to prepare them.", "还没有可以打的句子。在 Mac 上运行 phrase-loom 里的 weave_sets.py 准备一下。") \
  TEXT(EntryTooNew, "English on the Mac is newer than this Kuvo. Update Kuvo first.", "Mac 上的 English 比这个 Kuvo 新，请先更新 Kuvo。") \
  TEXT(EntryRetry, "Try again", "再试一次") \
  TEXT(TodayTitle, "Today’s 3 sentences", "今天的 3 句") \
  TEXT(TodayDone, "Done", "已完成") \
  TEXT(TodayLine, "Today’s 3 sentences: type each block, then put the sentence together.", "今天的 3 句：先打每一块，再把整句拼起来。") \
  TEXT(TodayStart, "Start", "开始") \
  TEXT(TodayAgain, "Practice again", "再练一遍") \
  TEXT(EntryBlocks, "Change blocks: see how sentences change", "换积木：看看句子怎么变") \
  TEXT(EntryFree, "Free practice", "自由练习") \
  TEXT(EntrySource, "Sentence source", "句子来源") \
  TEXT(EntryLevel, "Level", "难度") \
  TEXT(EntryStartOver, "Start over", "重新开始") \
  TEXT(EntryStart, "Start practice", "开始练习") \
  TEXT(PracticeFocusHint, "Click this column to type. ⌘' Read · ⌘; Hide Answer · ⌘→ Next · Esc Exit", "点这一栏开始打字。⌘' 朗读 · ⌘; 隐藏答案 · ⌘→ 下一题 · Esc 退出") \
  TEXT(PracticePrompt, "Read the Chinese and type Vexa’s English", "看中文，打出 Vexa 的英文") \
  TEXT(DoneTitle, "Round complete", "这一组打完了") \
  TEXT(DoneTodayTitle, "Today’s 3 sentences complete", "今天的 3 句打完了") \
  TEXT(DoneFirstTry, "First try", "一次打对") \
  TEXT(DoneTime, "Time", "用时") \
  TEXT(DoneStreak, "Streak", "连续天数") \
  TEXT(DoneAgain, "Another round", "再来一组") \
  TEXT(DoneHome, "Back to start", "回到开始")

// Every row but the last ends in a backslash, which makes the whole list one line to the
// preprocessor. A row added at the end therefore needs a backslash on the row before it, and a //
// comment inside the list would swallow all the rows after it, so notes belong above the #define.
// Some rows quote others: MemoryHidden tells the user to click Show Answer, which is the wording
// of ToolShow, in Chinese too, so the two should change together. The 1–20 in CircleNameInvalid is
// plain text and doesn't follow any limit set in code.
#define KUVO_ENGLISH_FIXED_TEXTS_B(TEXT) \
  TEXT(SettingsOK, "OK", "好") \
  TEXT(SettingsRead, "Read aloud", "朗读") \
  TEXT(SettingsAutoRead, "Read each question automatically", "每题自动朗读") \
  TEXT(SettingsRate, "Speech rate", "语速") \
  TEXT(SettingsReadTimes, "Repetitions", "朗读次数") \
  TEXT(SettingsHints, "Hints", "提示") \
  TEXT(SettingsHint, "Answer hints", "答案提示") \
  TEXT(SettingsHintAlways, "Always show", "一直显示") \
  TEXT(SettingsHintUntilTyping, "Hide when typing", "打字时隐藏") \
  TEXT(SettingsShowIPA, "Show pronunciation", "显示音标") \
  TEXT(SettingsShowMeaning, "Show Chinese below words", "在单词下显示中文") \
  TEXT(SettingsFeel, "Typing feel", "打字手感") \
  TEXT(SettingsKeySound, "Key sound", "按键音") \
  TEXT(SettingsRewardSound, "Correct answer sound", "答对音效") \
  TEXT(SettingsErrorSound, "Wrong answer sound", "答错音效") \
  TEXT(SettingsCombo, "Streak effects", "连击效果") \
  TEXT(SettingsParticles, "Confetti", "彩纸") \
  TEXT(SettingsShake, "Shake on mistakes", "打错时抖动") \
  TEXT(SettingsShortcuts, "Keyboard shortcuts", "快捷键") \
  TEXT(ShortcutHint, "Hide or show answer", "隐藏或显示答案") \
  TEXT(ShortcutNext, "Next question", "下一题") \
  TEXT(ShortcutBack, "Previous question", "上一题") \
  TEXT(ShortcutExit, "Exit round", "退出这一组") \
  TEXT(CircleNobody, "No one is online right now", "现在没有人在线") \
  TEXT(CircleNameInvalid, "Use 1–20 characters for your name, with no line breaks.", "名字用 1–20 个字符，不要换行。") \
  TEXT(CircleSaveFailed, "Couldn’t save. Try again.", "没保存上，再试一次。") \
  TEXT(CircleUnreachable, "Can’t reach your practice companions right now", "现在连不上你的练习伙伴") \
  TEXT(CircleTitle, "Companions", "练习伙伴") \
  TEXT(CircleHiddenNote, "You’re hidden from others", "别人看不到你") \
  TEXT(CircleEmpty, "No one else yet", "还没有别人") \
  TEXT(CircleOffline, "Offline", "离线") \
  TEXT(CircleOnline, "Online", "在线") \
  TEXT(CirclePracticing, "Practicing", "正在练习") \
  TEXT(CircleMyName, "My name", "我的名字") \
  TEXT(CircleNameHelp, "Choose a name so your practice companions can recognize you", "起个名字，让练习伙伴认出你") \
  TEXT(CircleConfirm, "Confirm", "确定") \
  TEXT(CircleSavingText, "Saving…", "正在保存…") \
  TEXT(CirclePrivacy, "Invited users can see your practice stats and online status. Your course content stays private.", "受邀的人能看到你的练习统计和在线状态，你的课程内容不会公开。") \
  TEXT(CircleHide, "Hide me from others", "对别人隐藏我") \
  TEXT(CircleNotify, "Notify me when someone starts practicing", "有人开始练习时通知我") \
  TEXT(MemoryTitle, "Remember this sentence", "记住这句") \
  TEXT(MemoryZhTag, "ZH", "中") \
  TEXT(MemoryEnTag, "EN", "英") \
  TEXT(MemoryTips, "Memory tips", "记忆提示") \
  TEXT(MemoryHidden, "Memory tips are hidden with the answer. Click Show Answer to see them.", "记忆提示和答案一起隐藏了，点显示答案就能看到。") \
  TEXT(MemoryTyping, "Typing", "正在打") \
  TEXT(SourceChats, "Vexa’s chats", "Vexa 的聊天") \
  TEXT(SaveMidnight, "It’s past midnight, so these 3 sentences don’t count toward today. Go back to see today’s new 3 sentences.", "已经过了午夜，这 3 句不算今天的了。回去看看今天新的 3 句。") \
  TEXT(VoiceFailed, "Speech on the Mac is unavailable right now", "Mac 上的朗读现在用不了") \
  TEXT(PracticeExit, "Exit round (Esc)", "退出这一组 (Esc)") \
  TEXT(ToolReading, "Reading", "正在朗读") \
  TEXT(ToolHide, "Hide answer", "隐藏答案") \
  TEXT(ToolShow, "Show answer", "显示答案")

// The keys are bare identifiers because they become members of Texts: the key-pack table in
// sounds.cpp points at SoundOff, SoundClick and the Keys rows by name, so renaming one here means
// renaming it there. The order of these rows doesn't set the order of the sound settings, which
// that table decides, and the wording can change freely because a choice is stored under a
// separate id, such as mxblue-travel for KeysCherryBlueFull. SoundOff names the silent choice
// among both key sounds and wrong-answer sounds, so its wording has to suit both.
#define KUVO_ENGLISH_FIXED_TEXTS_C(TEXT) \
  TEXT(ModeWord, "Word by word", "逐词") \
  TEXT(ModeMixed, "Mixed", "混合") \
  TEXT(ModeSentence, "Whole sentence", "整句") \
  TEXT(ModeWordLine, "Type words, then phrases, then the whole sentence", "先打单词，再打短语，最后打整句") \
  TEXT(ModeMixedLine, "Practice phrases and whole sentences", "练短语和整句") \
  TEXT(ModeSentenceLine, "Type whole sentences only", "只打整句") \
  TEXT(ModeTodayLine, "Type each block from its Chinese, then put the sentence together", "看中文打出每一块，再把整句拼起来") \
  TEXT(TagFirstHalf, "Sentence · First half", "整句 前半") \
  TEXT(TagSecondHalf, "Sentence · Second half", "整句 后半") \
  TEXT(SoundOff, "Off", "关") \
  TEXT(SoundClick, "Click", "咔嗒") \
  TEXT(SoundTypewriter, "Typewriter", "打字机") \
  TEXT(SoundBubble, "Bubble", "气泡") \
  TEXT(SoundBuzzer, "Buzzer", "蜂鸣") \
  TEXT(KeysCherryBlueABS, "Cherry Blue (ABS)", "Cherry 青轴 (ABS)") \
  TEXT(KeysCherryBluePBT, "Cherry Blue (PBT)", "Cherry 青轴 (PBT)") \
  TEXT(KeysCherryBlackABS, "Cherry Black (ABS)", "Cherry 黑轴 (ABS)") \
  TEXT(KeysCherryBlackPBT, "Cherry Black (PBT)", "Cherry 黑轴 (PBT)") \
  TEXT(KeysCherryBrownABS, "Cherry Brown (ABS)", "Cherry 茶轴 (ABS)") \
  TEXT(KeysCherryBrownPBT, "Cherry Brown (PBT)", "Cherry 茶轴 (PBT)") \
  TEXT(KeysCherryRedABS, "Cherry Red (ABS)", "Cherry 红轴 (ABS)") \
  TEXT(KeysCherryRedPBT, "Cherry Red (PBT)", "Cherry 红轴 (PBT)") \
  TEXT(KeysCherryBlueFull, "Cherry Blue (Full)", "Cherry 青轴 (完整版)") \
  TEXT(KeysCherryBlackFull, "Cherry Black (Full)", "Cherry 黑轴 (完整版)") \
  TEXT(KeysCherryBrownFull, "Cherry Brown (Full)", "Cherry 茶轴 (完整版)") \
  TEXT(KeysCreamFull, "Cream (Full)", "奶油轴 (完整版)") \
  TEXT(KeysNKCream, "NK Cream", "NK 奶油轴") \
  TEXT(KeysHolyPandas, "Holy Pandas", "圣熊猫轴") \
  TEXT(KeysToprePurple, "Topre Purple Hybrid (PBT)", "Topre 静电容紫轴 (PBT)") \
  TEXT(KeysEGCrystalPurple, "EG Crystal Purple", "EG 水晶紫轴") \
  TEXT(KeysEGOreo, "EG Oreo", "EG 奥利奥轴") \
  TEXT(KeysTurquoise, "Turquoise", "蒂芙尼轴 (绿松石)")

// A row needs both columns even where the languages agree, as with SoundDuang and KeyEsc, because
// the macro takes exactly three arguments. Commas inside the quotes don't count as separators, so
// a text may hold as many as it likes. SoundDuang is the first choice that WrongSounds offers; the
// other two, SoundBuzzer and SoundOff, have their names in the list above. The English combo words
// are written in capitals here, so the table itself carries their case, while the Chinese ones
// have no case to carry.
#define KUVO_ENGLISH_FIXED_TEXTS_D(TEXT) \
  TEXT(FeatureTitle, "English practice", "English 练习") \
  TEXT(FeatureDetail, "Come play", "来玩啊") \
  TEXT(Loading, "Loading…", "加载中…") \
  TEXT(ComboGreat, "GREAT", "很棒") \
  TEXT(ComboAmazing, "AMAZING", "太棒了") \
  TEXT(ComboUnstoppable, "UNSTOPPABLE", "势不可挡") \
  TEXT(ComboPerfect, "PERFECT", "完美") \
  TEXT(ComboLegendary, "LEGENDARY", "传奇") \
  TEXT(SoundDuang, "Duang", "Duang") \
  TEXT(KeyReturn, "Return", "回车") \
  TEXT(KeyEsc, "Esc", "Esc")

// The two separators look the same in English but not in Chinese, which puts 、 between the items
// of a list and ， between clauses. Joining two names gives "A, B" in English and "A、B" in Chinese,
// so merging the keys because their English matches would spoil the Chinese. The English ones end
// in a space and the Chinese ones don't, since the full-width marks bring their own room; code
// that joins with them should add none. The failure rows are whole sentences with their own full
// stop in both languages.
#define KUVO_ENGLISH_FIXED_TEXTS_E(TEXT) \
  TEXT(ListSeparator, ", ", "、") \
  TEXT(ClauseSeparator, ", ", "，") \
  TEXT(FailDown, "Its service on the Mac isn't running.", "Mac 上的服务没在运行。") \
  TEXT(FailTimeout, "Its service on the Mac took too long to answer.", "Mac 上的服务响应超时。") \
  TEXT(FailMissing, "Kuvo doesn't have this one set up yet.", "Kuvo 还没配置这个功能。")

// These rows continue the failure sentences of the list above and must stay distinct from them:
// FailUnreachable says that the Mac itself can't be reached, while FailDown says that the Mac's
// service isn't running. FailBadAnswer is for an answer that came but couldn't be understood, and
// FailUnknown names no cause at all. None of them holds a placeholder, which is why they are TEXT
// rows; a failure that has to show a value, such as FailAPI, belongs in a FORMAT list instead.
#define KUVO_ENGLISH_FIXED_TEXTS_F(TEXT) \
  TEXT(FailUnreachable, "Can't reach the Mac.", "连不上 Mac。") \
  TEXT(FailBadAnswer, "The Mac's answer wasn't in a shape Kuvo knows.", "Mac 的回复格式 Kuvo 还不认识。") \
  TEXT(FailUnknown, "Something went wrong.", "出了点问题。")

// The formatting entries in table order: FORMAT(Key, English, Chinese).
#define KUVO_ENGLISH_FORMATS_A(FORMAT) \
  FORMAT(BuildFilling, "Filling blocks {done}/{total}", "正在补积木 {done}/{total}") \
  FORMAT(EntryRoundLine, "{n, plural, one {# sentence} other {# sentences}} per round, least practiced first.", "一组 {n, plural, other {# 句}}，打得少的先出。") \
  FORMAT(EntryPack, "{name} · {n, plural, one {# sentence} other {# sentences}}", "{name} · {n, plural, other {# 句}}") \
  FORMAT(EntryResume, "Resume ({mode})", "接着练（{mode}）") \
  FORMAT(DoneDays, "{n, plural, one {# day} other {# days}}", "{n, plural, other {# 天}}") \
  FORMAT(DoneSummary, "{sentences, plural, one {# sentence} other {# sentences}} · {first} of {screens, plural, one {# step} other {# steps}} right on the first try", "{sentences, plural, other {# 句}} · {screens, plural, other {# 步}}里 {first, plural, other {# 步}}一次打对") \
  FORMAT(DoneSeconds, "{n, plural, one {# second} other {# seconds}}", "{n, plural, other {# 秒}}") \
  FORMAT(CirclePeerStats, "{today, plural, one {# sentence} other {# sentences}} today · {streak, plural, one {# day} other {# days}} in a row", "今天 {today, plural, other {# 句}} · 连续 {streak, plural, other {# 天}}") \
  FORMAT(CircleOnlineNames, "{n, plural, one {# person} other {# people}} online: {names}", "{n, plural, other {# 人}}在线：{names}") \
  FORMAT(MemoryLocked, "Type “{block}” to see this tip", "打完「{block}」这块再看这条") \
  FORMAT(MemoryBlocks, "{n, plural, one {# block} other {# blocks}}", "{n, plural, other {# 块}}") \
  FORMAT(MemoryAllTyped, "{n, plural, one {# block} other {# blocks}} · All typed", "{n, plural, other {# 块}} · 都打过了") \
  FORMAT(MemorySomeTyped, "{n, plural, one {# block} other {# blocks}} · {typed} typed", "{n, plural, other {# 块}} · 打过 {typed, plural, other {# 块}}") \
  FORMAT(MemoryZhBlock, "“{text}”, block {n}", "「{text}」第 {n} 块") \
  FORMAT(PracticeSentenceOf, "Sentence {at} of {n}", "第 {at} 句，共 {n, plural, other {# 句}}") \
  FORMAT(PracticeSentenceAt, "Sentence {at}/{n}", "第 {at}/{n} 句") \
  FORMAT(ComboSpoken, "{n, plural, one {# correct answer} other {# correct answers}} in a row, {label}", "连对 {n, plural, other {# 次}}，{label}") \
  FORMAT(TagWord, "Word {at}/{n}", "单词 {at}/{n}") \
  FORMAT(TagPhrase, "Phrase {at}/{n}", "短语 {at}/{n}") \
  FORMAT(SlotsLabel, "Your answer, {n, plural, one {# word} other {# words}}", "你的答案，{n, plural, other {# 个词}}") \
  FORMAT(SlotEmpty, "word {at}, {n, plural, one {# letter} other {# letters}}", "第 {at} 个词，{n, plural, other {# 个字母}}") \
  FORMAT(SlotWrong, "word {at}, {word}, wrong", "第 {at} 个词，{word}，不对") \
  FORMAT(SlotTyped, "word {at}, {word}", "第 {at} 个词，{word}") \
  FORMAT(BlocksHeading, "Sentence Blocks · Sentence {at}/{n}", "句子积木台 · 第 {at}/{n} 句") \
  FORMAT(BuildReady, "Ready: {title}", "做好了：{title}") \
  FORMAT(StatsToday, "{n, plural, one {# sentence} other {# sentences}} today · {minutes, plural, one {# minute} other {# minutes}}", "今天 {n, plural, other {# 句}} · {minutes, plural, other {# 分钟}}") \
  FORMAT(StatsTodayStreak, "{n, plural, one {# sentence} other {# sentences}} today · {minutes, plural, one {# minute} other {# minutes}} · {streak, plural, one {# day} other {# days}} in a row", "今天 {n, plural, other {# 句}} · {minutes, plural, other {# 分钟}} · 连续 {streak, plural, other {# 天}}") \
  FORMAT(CircleOnlineMore, "{names}… ({n, plural, one {# person} other {# people}})", "{names}…等 {n, plural, other {# 人}}") \
  FORMAT(MemoryZhParts, "Chinese: {parts}", "中文：{parts}") \
  FORMAT(MemoryBlockTyped, "block {n}, {block}", "第 {n} 块，{block}") \
  FORMAT(MemoryBlockUntyped, "block {n}, not typed yet", "第 {n} 块，还没打") \
  FORMAT(MemoryBlockTyping, "block {n}, {block}, typing", "第 {n} 块，{block}, 正在打") \
  FORMAT(MemoryBlockUntypedTyping, "block {n}, not typed yet, typing", "第 {n} 块，还没打, 正在打") \
  FORMAT(SlotWrongAnswer, "word {at}, {input}, wrong, it's {word}", "第 {at} 个词，{input}，不对，答案是 {word}")

// A list of one row still takes the macro's name like the longer ones, so it is expanded in the
// same way. Placeholders go by name, and both columns must use the same names, here {error},
// though each may put them where its grammar wants. DoneSummary in the list above shows why: with
// 3 sentences, 5 first tries and 7 steps, English reads "5 of 7 steps" while Chinese puts the 7
// before the 5. SaveFailed adds no full stop after {error}, so a value that is a whole sentence
// doesn't end in two.
#define KUVO_ENGLISH_FORMATS_B(FORMAT) \
  FORMAT(SaveFailed, "Not saved on the Mac: {error}", "没保存到 Mac：{error}")

#define KUVO_ENGLISH_FORMATS_C(FORMAT) \
  FORMAT(FailAPI, "The Mac said {code}.", "Mac 返回了 {code}。")
// clang-format on

/*
 * Builds the Metal pipelines that draw quads, blur passes and effects, compiling each from a
 * shader library held in the renderer's state. makePipelines prepares a format's general pipelines
 * synchronously, then startPipelines queues likely specialised variants for one worker thread per
 * renderer. While drawing, pipeFor looks up the variant for a class set and hands back a general
 * pipeline until the worker has it ready. Finished variants go into a process-wide table, so
 * renderers on the same device reuse them. stopPipelines must return before the renderer's state
 * goes away, because the worker reads it.
 */
#include <fmt/format.h>

#include <cstdio>

#include "base/go.h"
#include "orvo/internal/gpu/instance.h"
#include "orvo/internal/gpu/metal/state.h"
#include "orvo/internal/gpu/shader.h"

namespace orvo::gpu::metal::detail {
namespace {

// Metal's numbers.
constexpr Word kBlendZero = 0;
constexpr Word kBlendOne = 1;
constexpr Word kBlendOneMinusSource1Color = 16;
constexpr Word kBlendOneMinusSource1Alpha = 18;
constexpr Word kDataTypeBool = 53;
// Indices 0 to 7; the highest that constantOn maps a class bit to is 7 (bit 6), so the loop in
// specialized covers them all.
constexpr int kConstantCount = 8;

constexpr uint32_t kGeneral = ClassBit(Class::kGeneral);
constexpr uint32_t kShadow = ClassBit(Class::kShadow);

// Specialised pipelines of every renderer, by device and key; entries are
// never removed, so what a renderer borrows from here stays valid. The
// devices are kept too, so that no later device takes a key's address.
struct sharedPipelines {
  // Guards both containers. pipeFor takes it while holding pipeState::mu, so code holding this
  // lock must not take that one; buildPipeline lets go of it first.
  std::mutex mu;
  std::map<std::pair<Id, pipeKey>, Id> table;
  std::set<Id> devices;
};

sharedPipelines& shared() {
  // Allocated once and not deleted, so no destructor at process exit pulls the table from under a
  // worker that is still running.
  static sharedPipelines* s = new sharedPipelines();
  return *s;
}

// The result is borrowed, not retained; 0 means no renderer has built this key on this device yet.
Id sharedPipeline(Id device, const pipeKey& key) {
  sharedPipelines& sp = shared();
  std::lock_guard lock(sp.mu);
  auto it = sp.table.find({device, key});
  return it == sp.table.end() ? 0 : it->second;
}

// The caller owns the returned function, as with any Objective-C "new" method; 0 when the library
// has no such name.
Id newFunction(Id lib, std::string_view name) {
  return send(lib, "newFunctionWithName:", nsString(name));
}

// Whether class set `classes` turns on function constant i.
bool constantOn(uint32_t classes, int i, bool cont) {
  // The general set turns on every constant, including 0, which no other set reaches.
  if (classes & kGeneral) return true;
  if (i == 1 && cont) return true;
  // Bit j switches on constant j + 1, and constant 1 is left to cont. With classes = 0b100 and
  // cont true, constants 1 and 3 are on; bit 0 alone turns on none.
  for (int j = 1; j <= 6; j++) {
    if ((classes & (1u << j)) && i == j + 1) return true;
  }
  return false;
}

void setBlend(Id attachment, blendMode mode) {
  // The destination is scaled by one minus the shader's second colour output. With first output
  // 0.1, second 0.25 and destination 0.8, normal gives 0.1 + 0.8 * 0.75 = 0.7, while hole drops
  // the first output and gives 0.6.
  switch (mode) {
    case blendMode::normal:
      send(attachment, "setBlendingEnabled:", true);
      send(attachment, "setSourceRGBBlendFactor:", kBlendOne);
      send(attachment, "setSourceAlphaBlendFactor:", kBlendOne);
      break;
    case blendMode::hole:
      send(attachment, "setBlendingEnabled:", true);
      send(attachment, "setSourceRGBBlendFactor:", kBlendZero);
      send(attachment, "setSourceAlphaBlendFactor:", kBlendZero);
      break;
    case blendMode::opaque:
      send(attachment, "setBlendingEnabled:", false);
      // Returns early because the factors below have no effect with blending off.
      return;
  }
  send(attachment, "setDestinationRGBBlendFactor:", kBlendOneMinusSource1Color);
  send(attachment, "setDestinationAlphaBlendFactor:", kBlendOneMinusSource1Alpha);
}

// A pipeline of the two functions (both released here) drawing into one
// attachment of the format, blended by mode (none: no blending).
base::Result<Id> pipelineOf(Id lib, Id vs, Id fs, std::string_view name, Word format,
                            blendMode mode) {
  Id desc = send(darwin::classNamed("MTLRenderPipelineDescriptor"), "new");
  send(desc, "setVertexFunction:", vs);
  send(desc, "setFragmentFunction:", fs);
  Id attachment = send(send(desc, "colorAttachments"), "objectAtIndexedSubscript:", Word{0});
  send(attachment, "setPixelFormat:", format);
  setBlend(attachment, mode);
  Id error = 0;
  Id pipe = send(send(lib, "device"), "newRenderPipelineStateWithDescriptor:error:", desc, &error);
  release(&desc);
  // The parameters are copies, so this drops the references but leaves the caller's own variables
  // set; callers must not use them again.
  release(&vs);
  release(&fs);
  if (pipe == 0)
    return base::Fail(
        base::Errorf("metal: cannot create the {} pipeline: {}", name, describe(error)));
  return pipe;
}

// Builds one specialised pipeline and records it; runs on the worker.
void buildPipeline(State& s, const pipeKey& key) {
  // Another renderer on the device may have built the key after it was queued here, in which case
  // nothing is compiled.
  Id pipe = sharedPipeline(s.device, key);
  bool failed = false;
  if (pipe == 0) {
    base::Result<Id> made =
        newClassPipeline(s.lib, "ps", key.format, key.mode, key.classes, key.cont);
    if (!made) {
      // A failure is not fatal: the key is marked below and pipeFor keeps answering it with the
      // general pipeline.
      std::fprintf(stderr, "%s: drawing with the general shader\n", made.error().Message().c_str());
      failed = true;
    } else {
      sharedPipelines& sp = shared();
      std::lock_guard lock(sp.mu);
      // Only the first pipeline on a device retains it.
      if (sp.devices.insert(s.device).second) darwin::retain(s.device);
      // The lock was not held while compiling, so another renderer's worker may have recorded the
      // same key meanwhile. The first entry wins, since it may already be in use, and the
      // duplicate is released.
      auto [it, added] = sp.table.emplace(std::pair{s.device, key}, *made);
      if (!added) {
        Id extra = *made;
        release(&extra);
      }
      pipe = it->second;
    }
  }
  pipeState& p = *s.pipes;
  std::lock_guard lock(p.mu);
  // Leaving queued and entering ready happen under one lock, so queueKey finds the key in one of
  // the two and does not queue it twice.
  p.queued.erase(key);
  if (failed) {
    p.nfailed++;
    p.ready[key] = kFailedPipeline;
  } else {
    // Counts pipelines taken from the shared table as well as those compiled here.
    p.nbuilt++;
    p.ready[key] = pipe;
  }
  p.idle.notify_all();
}

// Once running is false the worker touches only p, which it shares.
void pipelineWorker(State& s, std::shared_ptr<pipeState> shared) {
  pipeState& p = *shared;
  std::unique_lock lock(p.mu);
  while (true) {
    p.wake.wait(lock, [&] { return p.closed || !p.work.empty(); });
    // Checked before taking a key, so closing drops whatever is still queued.
    if (p.closed) break;
    pipeKey key = p.work.front();
    p.work.pop_front();
    // Compiling is slow; without the lock held, pipeFor can go on answering the drawing thread.
    lock.unlock();
    // A pool for each build frees its autoreleased strings and errors at once, not at the end of
    // the thread.
    pool([&] { buildPipeline(s, key); });
    lock.lock();
  }
  // Set under the lock as the last step, since stopPipelines may return as soon as it sees this
  // and s may then be gone.
  p.running = false;
  p.idle.notify_all();
}

// Queues a key for the worker unless it is queued or ready, or the queue is
// full; under p.mu.
void queueKey(pipeState& p, const pipeKey& key) {
  // A key refused because the queue is full is not lost: the next pipeFor that misses it tries
  // again.
  if (p.queued.contains(key) || p.ready.contains(key) || p.work.size() >= kWorkCapacity) return;
  p.queued.insert(key);
  p.work.push_back(key);
  p.wake.notify_all();
}

}  // namespace

Id libraryFromData(State& s, std::span<const uint8_t> bytes) {
  const Functions& fn = s.platform->fn;
  // Returning 0 here, or on a load error, sends the callers to compiling from source.
  if (fn.dispatch_data_create == nullptr || !respondsTo(s.device, "newLibraryWithData:error:"))
    return 0;
  // The default destructor (none) makes the data object copy the bytes.
  Id data = fn.dispatch_data_create(bytes.data(), bytes.size(), 0, 0);
  Id error = 0;
  Id lib = send(s.device, "newLibraryWithData:error:", data, &error);
  if (fn.dispatch_release != nullptr) fn.dispatch_release(data);
  return lib;
}

base::Error makeLibrary(State& s) {
  if (s.lib != 0) return {};
  std::string_view source = ShaderSource();
  const Precompiled& pre = s.precompiled;
  // The precompiled library counts only if its sum matches the current source, so a stale one is
  // ignored.
  if (!pre.Sum.empty() && pre.Sum == SourceSum(source)) s.lib = libraryFromData(s, pre.Bytes);
  if (s.lib != 0) return {};
  Id error = 0;
  s.lib = send(s.device, "newLibraryWithSource:options:error:", nsString(source), Id{0}, &error);
  if (s.lib == 0) return base::Errorf("metal: cannot compile the shader: {}", describe(error));
  return {};
}

base::Result<Id> newClassPipeline(Id lib, std::string_view fragment, Word format, blendMode mode,
                                  uint32_t classes, bool cont) {
  Id vs = newFunction(lib, "vs");
  auto [fs, error] = specialized(lib, fragment, classes, cont);
  if (vs == 0 || fs == 0) {
    // Stays "unknown error" when only vs is missing, as error comes from the fragment function
    // alone.
    std::string why = describe(error);
    release(&vs);
    release(&fs);
    return base::Fail(base::Errorf("metal: the shader has no vs or {}: {}", fragment, why));
  }
  return pipelineOf(lib, vs, fs, fragment, format, mode);
}

std::pair<Id, Id> specialized(Id lib, std::string_view name, uint32_t classes, bool cont) {
  if (classes & kGeneral) {
    // A general function without function constants is usable as it is; effect libraries can take
    // this path. One that has constants must be created again with their values.
    Id plain = newFunction(lib, name);
    if (plain == 0) return {0, 0};
    if (send(send(plain, "functionConstantsDictionary"), "count") == 0) return {plain, 0};
    release(&plain);
  }
  Id values = send(darwin::classNamed("MTLFunctionConstantValues"), "new");
  for (int i = 0; i < kConstantCount; i++) {
    bool on = constantOn(classes, i, cont);
    send(values, "setConstantValue:type:atIndex:", &on, kDataTypeBool, Word(i));
  }
  Id error = 0;
  Id fn = send(lib, "newFunctionWithName:constantValues:error:", nsString(name), values, &error);
  release(&values);
  // The function is owned by the caller; the error is autoreleased and must be read before the
  // pool drains.
  return {fn, error};
}

base::Result<Id> passPipeline(Id lib, std::string_view fragment, Word format) {
  Id vs = newFunction(lib, "passVS");
  Id fs = newFunction(lib, fragment);
  if (vs == 0 || fs == 0) {
    release(&vs);
    release(&fs);
    return base::Fail(base::Errorf("metal: the shader has no passVS or {}", fragment));
  }
  // These passes overwrite their target, so blending is off.
  return pipelineOf(lib, vs, fs, fragment, format, blendMode::opaque);
}

Id effectPipeline(State& s, formatState& fs, const scene::Effect& effect) {
  if (auto it = fs.effects.find(&effect); it != fs.effects.end()) return it->second.pipe;
  // The entry is made before compiling, so a failed effect stays cached with pipe 0 and is not
  // compiled again on the next draw. The key is the effect's address, which must stay the same
  // between draws.
  effectPipe& entry = fs.effects[&effect];
  const bool shader = effect.Shader.has_value();
  // The sum below is taken over this final text, so changing what EffectLibrarySource adds also
  // invalidates a precompiled effect.
  const std::string source =
      shader ? effect.Metal.Source : EffectLibrarySource(effect.Metal.Source);
  const std::string_view name = shader ? "shader_ps" : "effect_ps";
  Id lib = 0;
  if (!effect.Metal.Compiled.empty() && effect.Metal.Sum == SourceSum(source)) {
    lib = libraryFromData(s, effect.Metal.Compiled);
  }
  if (lib == 0) {
    Id error = 0;
    lib = send(s.device, "newLibraryWithSource:options:error:", nsString(source), Id{0}, &error);
    if (lib == 0)
      entry.err =
          base::Errorf("metal: cannot compile the effect {}: {}", effect.Name, describe(error));
  }
  if (lib != 0) {
    base::Result<Id> made =
        newClassPipeline(lib, name, fs.format, blendMode::normal, kGeneral, false);
    // The pipeline does not need the library once it is built.
    release(&lib);
    if (made) {
      entry.pipe = *made;
    } else {
      entry.err = made.error();
    }
  }
  if (entry.err && !s.err) std::fprintf(stderr, "%s\n", entry.err.Message().c_str());
  return entry.pipe;
}

void releaseFormat(formatState& fs) {
  // Only the format's own pipelines are released; specialised ones belong to the shared table.
  // Slots still 0 are skipped, which lets makePipelines call this when half done.
  for (auto& [effect, entry] : fs.effects) release(&entry.pipe);
  fs.effects.clear();
  // On format 115 opaquePipe holds a second reference to pipeline.
  for (Id* slot : {&fs.pipeline, &fs.holePipe, &fs.opaquePipe, &fs.downPipe, &fs.blurPipe,
                   &fs.backdrop[0], &fs.backdrop[1], &fs.clear}) {
    release(slot);
  }
}

base::Error makePipelines(State& s, formatState& fs) {
  if (base::Error err = makeLibrary(s)) return err;
  auto fail = [&](base::Error err) {
    releaseFormat(fs);
    return err;
  };
  const uint32_t general = kGeneral;
  base::Result<Id> made =
      newClassPipeline(s.lib, "ps", fs.format, blendMode::normal, general, false);
  if (!made) return fail(made.error());
  fs.pipeline = *made;
  made = newClassPipeline(s.lib, "ps", fs.format, blendMode::hole, general, false);
  if (!made) return fail(made.error());
  fs.holePipe = *made;
  if (fs.format == kFormatRGBA16Float) {
    // Retained so that releaseFormat can release both slots independently.
    fs.opaquePipe = darwin::retain(fs.pipeline);
  } else {
    made = newClassPipeline(s.lib, "ps", fs.format, blendMode::opaque, general, false);
    if (!made) return fail(made.error());
    fs.opaquePipe = *made;
  }
  made = passPipeline(s.lib, "down", fs.format);
  if (!made) return fail(made.error());
  fs.downPipe = *made;
  made = passPipeline(s.lib, "blur", fs.format);
  if (!made) return fail(made.error());
  fs.blurPipe = *made;
  // Comes last because the worker needs s.lib, and a format that failed should queue nothing.
  startPipelines(s, fs);
  return {};
}

std::vector<pipeKey> warmSet(Word format) {
  const uint32_t plain = ClassBit(Class::kPlain);
  const uint32_t glyph = ClassBit(Class::kGlyph);
  const uint32_t sets[] = {plain,
                           glyph,
                           ClassBit(Class::kImage),
                           ClassBit(Class::kFill),
                           kShadow,
                           ClassBit(Class::kSubpixel),
                           plain | kShadow,
                           plain | glyph};
  std::vector<pipeKey> keys;
  for (uint32_t classes : sets) {
    for (bool cont : {false, true}) {
      // pipeFor sends shadows on this format to the general pipeline, so warming them would be
      // wasted. That leaves 6 of 8 sets, or 12 keys instead of 16; kFormatBGRA8 gets 16 + 4 = 20.
      if (format == kFormatRGBA16Float && (classes & kShadow)) continue;
      keys.push_back({format, classes, cont, blendMode::normal});
    }
  }
  if (format == kFormatBGRA8) {
    for (uint32_t classes : {plain, ClassBit(Class::kFill)}) {
      for (bool cont : {false, true}) keys.push_back({format, classes, cont, blendMode::opaque});
    }
  }
  return keys;
}

void startPipelines(State& s, formatState& fs) {
  pipeState& p = *s.pipes;
  bool start = false;
  {
    std::lock_guard lock(p.mu);
    if (p.closed) return;
    if (!p.started) {
      p.started = true;
      // Set before the thread exists, so a stopPipelines that comes in between still waits for it.
      p.running = true;
      start = true;
    }
    bool& warmed = p.warmed[formatIndex(fs.format)];
    if (!warmed) {
      warmed = true;
      for (const pipeKey& key : warmSet(fs.format)) queueKey(p, key);
    }
  }
  // The worker is done with s before stopPipelines returns.
  if (start)
    base::GoThread("metal pipelines", [&s, shared = s.pipes] { pipelineWorker(s, shared); });
}

Id pipeFor(State& s, const formatState& fs, uint32_t classes, bool cont, blendMode mode) {
  const bool wide = fs.format == kFormatRGBA16Float;
  // On this format both modes share one pipeline, so folding them avoids building a variant twice.
  if (wide && mode == blendMode::opaque) mode = blendMode::normal;
  Id fallback = fs.pipeline;
  if (mode == blendMode::hole) fallback = fs.holePipe;
  if (mode == blendMode::opaque) fallback = fs.opaquePipe;
  // Sets with unknown bits have no specialised form and must not become keys.
  if ((classes & kGeneral) || (classes >> kClassCount) != 0 || (wide && (classes & kShadow)))
    return fallback;
  pipeKey key{fs.format, classes, cont, mode};
  pipeState& p = *s.pipes;
  std::lock_guard lock(p.mu);
  // Ready variants are still served after closing; a failed one gives the fallback without being
  // queued again.
  if (auto it = p.ready.find(key); it != p.ready.end()) {
    return it->second == kFailedPipeline ? fallback : it->second;
  }
  if (p.closed || s.lib == 0) return fallback;
  p.fallbacks++;
  if (Id pipe = sharedPipeline(s.device, key)) {
    p.ready[key] = pipe;
    p.fallbacks--;
    return pipe;
  }
  queueKey(p, key);
  return fallback;
}

void stopPipelines(State& s) {
  pipeState& p = *s.pipes;
  std::unique_lock lock(p.mu);
  p.closed = true;
  p.wake.notify_all();
  // Waits out a build in progress, since the worker looks at closed only between keys.
  p.idle.wait(lock, [&] { return !p.running; });
}

}  // namespace orvo::gpu::metal::detail

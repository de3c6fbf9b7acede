/*
 * Turns player operations into changes of a shared Voice, made under the mixer's lock so that a
 * mixing pass sees them whole. Play puts the voice on the mixer's active list and wakes the
 * output; Pause, Stop and Close only change its state and leave the list alone. Times are
 * converted to frames at the sound's own rate and clamped to its length before they reach the
 * source.
 */
#include "orvo/audio/player.h"

#include <algorithm>
#include <cmath>

#include "orvo/audio/mixer.h"
#include "orvo/audio/source.h"

namespace orvo::audio {
namespace {

int64_t frameAt(base::Duration d, double rate, int64_t length) {
  double seconds = std::chrono::duration<double>(d).count();
  double f = std::round(seconds * rate);
  // Written as a negation so that NaN also gives 0.
  if (!(f > 0)) return 0;
  // Compared as a double, before the cast, because casting a value beyond int64_t is undefined. In
  // a sound of 3,000 frames at 1,000 per second, 1.5 s gives 1,500 and 10 s gives 3,000.
  if (f >= static_cast<double>(length)) return length;
  return static_cast<int64_t>(f);
}

base::Duration durationOf(double frames, double rate) {
  return base::Duration(static_cast<int64_t>(frames * 1e9 / rate));
}

}  // namespace

Player NewPlayerOn(Mixer& mixer, const Sound& sound) {
  auto src = std::make_unique<MemSource>(sound.SharedSamples(), sound.Channels());
  return Player(std::make_shared<Voice>(mixer, std::move(src), sound.Rate(), sound.Channels() == 1,
                                        sound.Frames()));
}

Player& Player::Play() {
  Voice& v = *v_;
  std::lock_guard lock(v.mixer.mu);
  if (v.closed || v.playing) return *this;
  // A voice that has reached its end starts over. Source and voice each keep a position, so the
  // two are moved together here, in Stop and in Seek.
  if (v.end >= 0 && v.idx >= v.end) {
    v.src->seek(0);
    v.reset(0);
  }
  v.playing = true;
  // A paused voice may still be on the list while it fades out; adding it again would list it
  // twice.
  if (!v.active) {
    if (v.readSinceZero) {
      v.fadeIn = true;
    } else {
      v.snap = true;
    }
    v.active = true;
    v.mixer.activeList.push_back(v_);
    // Called with the lock held, so wake must not take it; a mixer without an output has none set.
    if (v.mixer.wake) v.mixer.wake();
  }
  return *this;
}

Player& Player::Pause() {
  std::lock_guard lock(v_->mixer.mu);
  v_->playing = false;
  return *this;
}

Player& Player::Stop() {
  Voice& v = *v_;
  std::lock_guard lock(v.mixer.mu);
  if (v.closed) return *this;
  v.playing = false;
  v.src->seek(0);
  v.reset(0);
  return *this;
}

bool Player::Playing() {
  std::lock_guard lock(v_->mixer.mu);
  return v_->playing;
}

std::function<void()> Player::OnEnd(std::function<void()> fn) {
  Voice& v = *v_;
  std::lock_guard lock(v.mixer.mu);
  uint64_t id = ++v.nextEnd;
  v.onEnd.push_back({id, std::move(fn)});
  // The weak pointer keeps a stored canceller from holding the voice alive. Ids only count up, so
  // cancelling twice finds nothing the second time.
  return [weak = std::weak_ptr<Voice>(v_), id] {
    // Declared before the lock, so if this is the last reference the voice is destroyed after the
    // mutex is released.
    std::shared_ptr<Voice> voice = weak.lock();
    if (!voice) return;
    std::lock_guard lock(voice->mixer.mu);
    std::erase_if(voice->onEnd, [id](const EndListener& l) { return l.id == id; });
  };
}

Player& Player::Seek(base::Duration d) {
  Voice& v = *v_;
  std::lock_guard lock(v.mixer.mu);
  if (v.closed) return *this;
  int64_t frame = frameAt(d, v.rate, v.length);
  v.src->seek(frame);
  v.reset(frame);
  return *this;
}

base::Duration Player::Position() {
  Voice& v = *v_;
  std::lock_guard lock(v.mixer.mu);
  return durationOf(v.position(v.heardAt()), v.rate);
}

base::Duration Player::Duration() const {
  // Needs no lock: no operation here changes length or rate.
  return durationOf(static_cast<double>(v_->length), v_->rate);
}

Player& Player::SetVolume(double gain) {
  std::lock_guard lock(v_->mixer.mu);
  v_->volume = std::max(gain, 0.0);
  return *this;
}

double Player::Volume() {
  std::lock_guard lock(v_->mixer.mu);
  return v_->volume;
}

Player& Player::SetPan(double pan) {
  std::lock_guard lock(v_->mixer.mu);
  v_->pan = std::clamp(pan, -1.0, 1.0);
  return *this;
}

double Player::Pan() {
  std::lock_guard lock(v_->mixer.mu);
  return v_->pan;
}

Player& Player::SetSpeed(double factor) {
  std::lock_guard lock(v_->mixer.mu);
  // Infinity has to be ruled out before the clamp, which would turn it into 16.
  if (factor > 0 && std::isfinite(factor)) v_->speed = std::min(factor, 16.0);
  return *this;
}

double Player::Speed() {
  std::lock_guard lock(v_->mixer.mu);
  return v_->speed;
}

Player& Player::SetPreservesPitch(bool on) {
  Voice& v = *v_;
  std::lock_guard lock(v.mixer.mu);
  if (v.closed) return *this;
  v.pitch = on;
  // Made on first use and kept when the setting goes off, so later switches reuse it.
  if (on && !v.st) v.makeStretcher();
  return *this;
}

bool Player::PreservesPitch() {
  std::lock_guard lock(v_->mixer.mu);
  return v_->pitch;
}

Player& Player::SetLoop(bool on) {
  Voice& v = *v_;
  std::lock_guard lock(v.mixer.mu);
  if (v.closed) return *this;
  v.loop = on;
  // The stored range goes along even when switching off, so a later SetLoop(true) loops over the
  // same range.
  v.src->setLoop(on, v.loopStart, v.loopEnd);
  return *this;
}

Player& Player::SetLoopRange(base::Duration start, base::Duration end) {
  Voice& v = *v_;
  std::lock_guard lock(v.mixer.mu);
  if (v.closed) return *this;
  int64_t from = frameAt(start, v.rate, v.length);
  int64_t to = frameAt(end, v.rate, v.length);
  // Checked after clamping: 2 s to 1 s at 48,000 gives 96,000 and 48,000, which becomes 0 and 0,
  // the whole sound. Two times past the end both clamp to the length and do the same.
  if (to != 0 && from >= to) from = to = 0;
  v.loopStart = from;
  v.loopEnd = to;
  v.loop = true;
  v.src->setLoop(/*on=*/true, from, to);
  return *this;
}

bool Player::Loop() {
  std::lock_guard lock(v_->mixer.mu);
  return v_->loop;
}

Player& Player::Close() {
  Voice& v = *v_;
  std::lock_guard lock(v.mixer.mu);
  v.playing = false;
  // The source is closed once, however often Close is called.
  if (!v.closed) {
    v.closed = true;
    v.src->close();
  }
  return *this;
}

}  // namespace orvo::audio

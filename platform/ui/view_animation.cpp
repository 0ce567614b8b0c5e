// Block animations of views: the changes made inside an animation block become layer
// animations, and the block's completion waits for all of them.
#include <cmath>
#include <cstdlib>
#include <map>

#include "platform/foundation/run_loop.h"
#include "platform/ui/device.h"
#include "platform/ui/view.h"

namespace ui {

namespace {

// One animation call: its completion runs once every animation it made has stopped.
struct Group {
  // Taken and cleared by runCompletion, so a group's completion runs at most once.
  View::Completion completion;
  View::AnimationStopHandler stopHandler;  // of a named block
  // Incremented by configure for each animation made, decremented by each stop handler.
  int pending = 0;
  bool allFinished = true;
  // Set when the block closes; until then reaching zero pending does not run the completion, since
  // more changes may still be recorded.
  bool sealed = false;

  // One animation stopping unfinished makes the completion receive false.
  void animationStopped(bool finished) {
    --pending;
    allFinished = allFinished && finished;
    if (pending == 0 && sealed) runCompletion();
  }
  void runCompletion() {
    auto block = std::move(completion);
    completion = nullptr;
    if (block) block(allFinished);
  }
};

struct KeyframeTrack {
  std::weak_ptr<View> view;
  std::string keyPath;
  // Starts with the value before the first change at time 0; later points are appended in
  // nondecreasing time.
  std::vector<std::pair<double, AnimationValue>> points;  // relative time, value
};

struct Context {
  std::string name;  // of a block opened by beginAnimations
  double duration = 0;
  double delay = 0;
  unsigned options = 0;
  std::optional<TimingFunction> timing;
  // False makes recordAnimatableChange record nothing, so changes in the block are not animated.
  bool animates = true;
  bool keyframes = false;
  // The current addKeyframe step as fractions of the block's duration; the defaults cover the
  // whole block.
  double keyframeStart = 0;
  double keyframeLength = 1;
  std::shared_ptr<Group> group;
  // Changes of one property within one block extend the animation already made for it.
  std::map<std::pair<const View*, std::string>, std::shared_ptr<BasicAnimation>> made;
  std::vector<KeyframeTrack> tracks;
};

// Open blocks, innermost at the back; changes are recorded only into the innermost.
std::vector<Context> gStack;
bool gEnabled = true;
// A depth counter, so nested performWithoutAnimation calls keep animations off until the outermost
// returns.
int gWithoutAnimation = 0;

// Bits 16 to 19 pick the curve: options 0x20000 gives (0x20000 >> 16) & 0xF = 2, EaseOut; 0 and
// values above 3 give EaseInEaseOut.
TimingFunction curveFor(unsigned options) {
  switch ((options >> 16) & 0xF) {
    case 1: return TimingFunction::named(TimingFunction::Name::EaseIn);
    case 2: return TimingFunction::named(TimingFunction::Name::EaseOut);
    case 3: return TimingFunction::named(TimingFunction::Name::Linear);
    default: return TimingFunction::named(TimingFunction::Name::EaseInEaseOut);
  }
}

void configure(Animation& animation, const Context& ctx, double now) {
  animation.setName(ctx.name);
  animation.setDuration(ctx.duration);
  // A negative delay is clamped, so the animation starts now.
  animation.setBeginTime(now + std::max(0.0, ctx.delay));
  // Before a delayed start the screen keeps showing where the change began.
  animation.setFillMode(ctx.delay > 0 ? FillMode::Backwards : FillMode::Removed);
  // An infinite repeat count.
  if (ctx.options & UIViewAnimationOptionRepeat) animation.setRepeatCount(HUGE_VAL);
  if (ctx.options & UIViewAnimationOptionAutoreverse) animation.setAutoreverses(true);
  // The copied shared_ptr in the handler keeps the group alive until its last animation stops,
  // after the context is gone.
  auto group = ctx.group;
  ++group->pending;
  animation.setStopHandler([group](bool finished) { group->animationStopped(finished); });
}

void openBlock(Context ctx, View::Completion completion) {
  ctx.group = std::make_shared<Group>();
  ctx.group->completion = std::move(completion);
  // Written as !(x > 0) so NaN also counts as zero; with duration 0 and delay 0 nothing is
  // animated but the completion still comes.
  if (!(ctx.duration > 0) && !(ctx.delay > 0)) ctx.animates = false;
  // The enabled state is captured when the block opens; recordAnimatableChange checks it again at
  // each change.
  if (!gEnabled || gWithoutAnimation > 0) ctx.animates = false;
  gStack.push_back(std::move(ctx));
}

// Plays what the innermost block recorded and closes it.
void closeBlock() {
  // The context leaves the stack before anything is played, so the enclosing block is innermost
  // again.
  Context done = std::move(gStack.back());
  gStack.pop_back();

  const double now = currentMediaTime();
  for (auto& track : done.tracks) {
    auto view = track.view.lock();
    // Skipped tracks make no animation and add nothing to pending.
    if (!view || track.points.size() < 2) continue;
    auto animation = KeyframeAnimation::animationWithKeyPath(track.keyPath);
    std::vector<AnimationValue> values;
    std::vector<double> times;
    for (auto& [time, value] : track.points) {
      times.push_back(time);
      values.push_back(value);
    }
    animation->setValues(std::move(values));
    animation->setKeyTimes(std::move(times));
    // One now for all tracks, so they start together.
    configure(*animation, done, now);
    view->layer()->addAnimation(animation, track.keyPath);
  }

  auto group = done.group;
  group->sealed = true;
  // With nothing pending at close, no stop handler will ever run the completion.
  if (group->pending == 0) {
    // Nothing moved: the completion still comes, on the next pass, finished.
    ns::RunLoop::main().perform([group] { group->runCompletion(); });
  }
}

// Changes made by animations() reach recordAnimatableChange, which records into the context opened
// here.
void run(Context ctx, const View::Block& animations, View::Completion completion) {
  openBlock(std::move(ctx), std::move(completion));
  if (animations) animations();
  closeBlock();
}

// The blocks opened by beginAnimations and not yet committed, innermost last.
int gOpenNamedBlocks = 0;

}  // namespace

namespace detail {

// Returns false when no animation was recorded for the change.
bool recordAnimatableChange(View& view, const char* keyPath, const AnimationValue& from, const AnimationValue& to) {
  if (gStack.empty() || !gEnabled || gWithoutAnimation > 0) return false;
  Context& ctx = gStack.back();
  if (!ctx.animates) return false;
  if (ctx.keyframes) {
    KeyframeTrack* track = nullptr;
    for (auto& t : ctx.tracks) {
      // A track whose view has been destroyed never matches.
      if (t.view.lock().get() == &view && t.keyPath == keyPath) track = &t;
    }
    if (!track) {
      ctx.tracks.push_back({std::static_pointer_cast<View>(view.shared_from_this()), keyPath, {{0.0, from}}});
      track = &ctx.tracks.back();
    }
    // Start 0.25 with length 0.5 gives 0.25 to 0.75; start 0.8 with length 0.5 gives an end
    // clamped to 1.0; the end is never before the start.
    double start = std::clamp(ctx.keyframeStart, 0.0, 1.0);
    double end = std::clamp(ctx.keyframeStart + ctx.keyframeLength, start, 1.0);
    AnimationValue previous = track->points.back().second;
    // Holds the previous value until the step begins: last point (0, A) and a step from 0.5 to 1
    // toward B give (0, A), (0.5, A), (1, B).
    if (start > track->points.back().first) track->points.emplace_back(start, previous);
    if (end >= track->points.back().first) {
      track->points.emplace_back(end, to);
    } else {
      track->points.back().second = to;  // overlapping steps: the later one wins
    }
    return true;
  }

  auto key = std::make_pair(static_cast<const View*>(&view), std::string(keyPath));
  // A second change of the same property in the block only moves the target; the start, timing and
  // pending count stay as they were.
  if (auto it = ctx.made.find(key); it != ctx.made.end()) {
    it->second->setToValue(to);
    return true;
  }
  const double now = currentMediaTime();
  auto animation = BasicAnimation::animationWithKeyPath(keyPath);
  // BeginFromCurrentState starts from what the screen shows now instead of the value before the
  // change.
  animation->setFromValue(ctx.options & UIViewAnimationOptionBeginFromCurrentState
                              ? view.layer()->presentationValue(keyPath, now)
                              : from);
  animation->setToValue(to);
  animation->setTimingFunction(ctx.timing);
  configure(*animation, ctx, now);
  view.layer()->addAnimation(animation, keyPath);
  // The animation kept for merging is the one the layer now holds under keyPath, and only when it
  // is a BasicAnimation.
  if (auto recorded = std::dynamic_pointer_cast<BasicAnimation>(view.layer()->animationForKey(keyPath))) {
    ctx.made[key] = recorded;
  }
  return true;
}

}  // namespace detail

void View::animateWithDuration(double duration, const Block& animations) {
  animateWithDuration(duration, 0, 0, animations, nullptr);
}

void View::animateWithDuration(double duration, const Block& animations, Completion completion) {
  animateWithDuration(duration, 0, 0, animations, std::move(completion));
}

void View::animateWithDuration(double duration, double delay, unsigned options, const Block& animations,
                               Completion completion) {
  Context ctx;
  ctx.duration = duration;
  ctx.delay = delay;
  ctx.options = options;
  ctx.timing = curveFor(options);
  run(std::move(ctx), animations, std::move(completion));
}

void View::animateWithDuration(double duration, double delay, double dampingRatio, double velocity,
                               unsigned options, const Block& animations, Completion completion) {
  Context ctx;
  ctx.duration = duration;
  ctx.delay = delay;
  ctx.options = options;
  // Velocity is given per second; the curve counts it per duration.
  ctx.timing = TimingFunction::spring(dampingRatio, velocity * (duration > 0 ? duration : 0));
  run(std::move(ctx), animations, std::move(completion));
}

void View::animateKeyframesWithDuration(double duration, double delay, unsigned options, const Block& animations,
                                        Completion completion) {
  Context ctx;
  ctx.duration = duration;
  ctx.delay = delay;
  ctx.options = options;
  ctx.keyframes = true;
  run(std::move(ctx), animations, std::move(completion));
}

void View::addKeyframeWithRelativeStartTime(double start, double relativeDuration, const Block& animations) {
  // Also when the innermost block is not a key-frame block.
  if (gStack.empty() || !gStack.back().keyframes) {
    // Outside a key-frame block the changes simply happen.
    if (animations) animations();
    return;
  }
  Context& ctx = gStack.back();
  double savedStart = ctx.keyframeStart, savedLength = ctx.keyframeLength;
  // A non-finite start becomes 0; a negative or non-finite length becomes 0.
  ctx.keyframeStart = std::isfinite(start) ? start : 0;
  ctx.keyframeLength = std::isfinite(relativeDuration) ? std::max(0.0, relativeDuration) : 0;
  if (animations) animations();
  // The block may have opened and closed other contexts; ours is still on top.
  Context& same = gStack.back();
  same.keyframeStart = savedStart;
  same.keyframeLength = savedLength;
}

void View::beginAnimations(const std::string& animationID, void* context) {
  Context ctx;
  ctx.name = animationID;
  ctx.duration = kDefaultNamedAnimationDuration;
  ctx.timing = curveFor(0);
  openBlock(std::move(ctx), nullptr);
  // Only a weak pointer, since the group owns this completion; the stop handler is read when the
  // completion runs, so it may be set any time before the commit.
  gStack.back().group->completion = [group = std::weak_ptr<Group>(gStack.back().group), animationID,
                                     context](bool finished) {
    auto live = group.lock();
    if (live && live->stopHandler) live->stopHandler(animationID, finished, context);
  };
  // Lets the setters and commitAnimations ignore calls made when no named block is open.
  ++gOpenNamedBlocks;
}

void View::setAnimationDuration(double duration) {
  if (gOpenNamedBlocks == 0) return;
  Context& ctx = gStack.back();
  ctx.duration = duration;
  // Only turns animation off; a positive duration set later does not turn it back on.
  if (!(duration > 0) && !(ctx.delay > 0)) ctx.animates = false;
}

void View::setAnimationDidStopHandler(AnimationStopHandler handler) {
  if (gOpenNamedBlocks > 0) gStack.back().group->stopHandler = std::move(handler);
}

void View::commitAnimations() {
  if (gOpenNamedBlocks == 0) return;
  --gOpenNamedBlocks;
  closeBlock();
}

void View::performWithoutAnimation(const Block& actions) {
  ++gWithoutAnimation;
  if (actions) actions();
  --gWithoutAnimation;
}

bool View::areAnimationsEnabled() { return gEnabled; }
void View::setAnimationsEnabled(bool enabled) { gEnabled = enabled; }

bool View::supportsSpringAnimations() {
  std::string version = Device::currentDevice()->systemVersion();
  // strtod reads the leading number: "7.1" gives 7.1, true; "6.1.3" gives 6.1, false; text without
  // a number gives 0, false.
  return std::strtod(version.c_str(), nullptr) >= 7;
}

}  // namespace ui

#pragma once
// The digest step of a run: one digest per sampled video that has comments,
// several asked of the brain at once.
#include "core/peer_limit.h"
#include "research/brain_guard.h"
#include "research/progress.h"
#include "research/research_sample.h"

namespace zindra {

extern const char* const digestStoppedGap;

// Fills `sample.digests` in sample order, with up to `limit` brain calls in
// flight. The outcome is the one a call after the other would give, whatever
// order the calls end in: a video whose digest fails gets the simple digest,
// and once the brain has been unavailable GuardedBrain::unavailableLimit
// times (counted in sample order), every later video gets the simple digest
// too; a video is not asked for once the videos before it have shown that. A stop gives the simple digest to each video whose call it cut short
// (when none was in flight, to the first video it kept from being asked),
// leaves the videos never asked without one, and records digestStoppedGap.
// Progress counts the videos digested. Returns true when a stop caught the
// step.
bool digestSample(GuardedBrain& brain, ResearchSample& sample, Signal signal, ProgressChannel& progress,
                  const PeerLimit& limit);

}  // namespace zindra

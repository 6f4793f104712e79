// Runs the work of one stage for every track on several threads, with exactly the result of
// running it track after track.
#pragma once

#include <cstddef>
#include <functional>

namespace vivivav {

class Conversion;

// Work on track `i` against `trackConv`, a conversion of that track's own (see
// Conversion::ForTrack): its messages and immediate messages join `conv` in track order once
// every track is done, so they come out as a track-by-track run gives them.
using TrackStep = std::function<void(Conversion& trackConv, size_t i)>;

// Runs `work` for the tracks 0 .. count-1. `first`, when given, runs on the calling thread in
// track order before `work` of the same track: the place for steps that write state shared by all
// tracks (the portamento's envelope registry), while `work` may only read shared state. A track
// that throws ends the stage as a track-by-track run would: the messages of the tracks before it
// and its own are kept, those of later tracks are dropped, and the exception is rethrown.
// Session::workerThreads chooses the number of threads (never more than there are tracks).
void ForEachTrack(Conversion& conv, size_t count, const TrackStep& work, const TrackStep& first = nullptr);

}  // namespace vivivav

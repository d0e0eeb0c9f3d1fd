// The records of a large ENTITIES section read on several threads, with the document, the
// notifications and the errors of the sequential read.
//
// The main thread cuts the section into ranges at record starts and hands each range to a
// worker: a tokenizer and a section reader of its own over the range's bytes, Position going on
// from the range's start. Text is cut with a scan that splits groups as the tokenizer does;
// binary where the bytes look like a record start, the groups before not walked. What a record
// read hands to the builder (notifications, sub-templates, the filed template) is buffered per
// range and replayed on the main thread in file order. A range whose reader does not end
// exactly on the next range's first group (or, binary, on the section's ENDSEC), or that asked
// for bytes past its end, is read again, with all after it, by the ordinary loop; so is what
// the scan does not cut (a group of unusual form, a section without end).
#pragma once

#include <cstddef>

#include "dxf/reader/dxf_stream_reader.h"
#include "io/dxf_document_builder.h"

namespace ostrel::dxf {

// The sizes of the parallel read.
struct ParallelEntitiesTuning {
    // The section is read in one when the stream holds fewer bytes after its start.
    size_t MinBytes = size_t(2) << 20;
    // Bytes per range (cut at the first record start after them).
    size_t RangeBytes = size_t(1) << 20;
    // Binary, from a stream that reads at offsets: a range's bytes before its cut are read by
    // its worker rather than by the scan when at least this many.
    size_t HoleBytes = size_t(64) << 10;
    // Workers; 0 for one per hardware thread, at most 8. Fewer than 2 hardware threads read in
    // one unless set.
    unsigned Threads = 0;
};

// Sets the sizes of the reads started on this thread while it lives (tests).
class ScopedParallelEntitiesTuning {
public:
    explicit ScopedParallelEntitiesTuning(const ParallelEntitiesTuning &tuning);
    ~ScopedParallelEntitiesTuning();
    ScopedParallelEntitiesTuning(const ScopedParallelEntitiesTuning &) = delete;
    ScopedParallelEntitiesTuning &operator=(const ScopedParallelEntitiesTuning &) = delete;

private:
    const ParallelEntitiesTuning *previous_;
};

// Entered with the reader on the group naming the ENTITIES section. False, with nothing read,
// when the section is not read in parallel (a small one, a stream that cannot be cut); true
// when the reader stands on the group where the sequential record loop goes on: the section's
// ENDSEC, or the first record left to it. The first failing record in file order throws after
// what came before it and its own notifications were replayed.
bool ReadEntitiesInParallel(DxfStreamReaderBase &reader, io::DxfDocumentBuilder &builder);

} // namespace ostrel::dxf

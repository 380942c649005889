#pragma once
// Result codes of the storage layer: 0 for success, negative for failure. The codes are not
// translated into texts; windows show them as a number.
namespace storagecode {

constexpr int kOk = 0;

// Container (TStorage::Save / Load).
constexpr int kFileError = -2001;            // a file operation failed while saving or loading
constexpr int kNoFileName = -2002;           // FileName is empty
constexpr int kFileMissing = -2003;          // load: the file does not exist
constexpr int kNoDirectory = -2004;          // save: no directory part, or it could not be created
constexpr int kHeaderShort = -2005;          // save: header not written in full; load: no signature
constexpr int kHeaderLengthShort = -2006;    // load: the header record length could not be read
constexpr int kHeaderLengthTooSmall = -2007; // load: the header record length is below 10
constexpr int kBadSignature = -2008;         // load: the file does not start with "MSDF"
constexpr int kHeaderRecordShort = -2009;    // load: the header record could not be read in full
constexpr int kChunkData = -2010;            // save: a chunk could not be written; load: a chunk's
                                             // data ends early or its Size is impossible
constexpr int kChunkHeadShort = -2011;       // load: a chunk head could not be read in full

// Data series (TMeasureDataSeriesList::LoadFromStorage; TMeasureDataSeries::LoadFromStorage).
constexpr int kSeriesNotLoadedAlone = -1;    // a series is loaded by its list, never on its own
constexpr int kSeriesNoHeaderSize = -1;      // the chunk is shorter than its 4-byte HeaderSize
constexpr int kSeriesBadHead = -2;           // HeaderSize below 44, or DataType outside 0..3
constexpr int kSeriesHeadShort = -3;         // the head (HeaderSize bytes) is longer than the chunk
constexpr int kSeriesDataShort = -4;         // the point data could not be copied in full

}  // namespace storagecode

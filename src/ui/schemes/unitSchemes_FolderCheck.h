#pragma once
// The scheme files of the library folder that the library could not list, each with what is wrong
// with it, so the window can show them instead of dropping them silently. A file of a kind that is
// not registered here is not an error (another program's kind) and is not reported.
#include <QString>

#include <vector>

class IApplicationEmbeddedShemes;

struct TBrokenShemeFile {
    QString fileName;  // without the folder
    QString error;
    QString details;   // what exactly was read badly (one item per line), when known
};

std::vector<TBrokenShemeFile> FindBrokenShemeFiles(const IApplicationEmbeddedShemes& library);

// The listed schemes whose file was only partly read: values that were no numbers (or did not fit)
// and were taken as 0, task sections past the 30 a gauge can hold.
std::vector<TBrokenShemeFile> FindDamagedShemeFiles(const IApplicationEmbeddedShemes& library);

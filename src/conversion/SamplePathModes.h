#pragma once

#include "conversion/ConversionOptions.h"
#include "model/EXS24Records.h"
#include "model/FileProbe.h"

#include <string>
#include <vector>

namespace conversion {

struct SampleSurvey {
    std::string fullPath;   // folder of the first sample that is not deleted
    std::string topFolder;  // its last folder name and "/"
    std::int64_t found = 0;
    std::int64_t missing = 0;
    std::string statusText() const;  // "12 files found, 3 missing files"
};

// The folders of the survey, from the first sample that is not deleted
// (both empty when there is none); the counts stay 0.
SampleSurvey SurveySampleFolders(const std::vector<model::EXS24Sample>& samples);

// Counts the samples that are not deleted as found or missing at the place
// that the sample-path mode gives (the survey's folders filled in before);
// the probe asks on up to `threads` threads.
void CountSamples(SampleSurvey& survey, const std::vector<model::EXS24Sample>& samples,
                  const std::string& instrumentFolderPath, const ConversionOptions& options, model::FileProbe& probe,
                  unsigned threads = 1);

// The <control> section with default_path=, when the mode gives a folder.
void AppendControlSection(std::string& sfz, const SampleSurvey& survey, const std::string& baseName,
                          const ConversionOptions& options);

}  // namespace conversion

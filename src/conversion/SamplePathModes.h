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

// Adds the place where the sample-path mode looks for each sample that is
// not deleted and has a name (the survey's folders filled in before).
void AddSurveyPlaces(std::vector<std::string>& places, const SampleSurvey& survey,
                     const std::vector<model::EXS24Sample>& samples, const std::string& instrumentFolderPath,
                     const ConversionOptions& options);

// Counts the samples that are not deleted as found or missing, from the
// answers about the places AddSurveyPlaces added, in their order; a sample
// without a name is missing.
void CountSamples(SampleSurvey& survey, const std::vector<model::EXS24Sample>& samples,
                  const std::vector<model::FileProbe::Answer>& answers);

// Whether "...no path offset" names the sample folder the export fills
// (the copy option enabled and ticked).
bool NamesSamplesFolder(const ConversionOptions& options);

// The <control> section with default_path=, when the mode gives a folder.
void AppendControlSection(std::string& sfz, const SampleSurvey& survey, const std::string& baseName,
                          const ConversionOptions& options);

}  // namespace conversion

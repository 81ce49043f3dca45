/*
 * Works out, for one instrument, where each sample-path mode expects the samples, how many of them
 * are there, and what default_path the SFZ text gets. SurveySampleFolders takes both folders from
 * the first sample that is not deleted. AddSurveyPlaces lists one place per named, non-deleted
 * sample. CountSamples walks the answers about those places in the same order, so both must skip
 * exactly the same samples. AppendControlSection then writes the folder the chosen mode implies.
 */
#include "conversion/SamplePathModes.h"

#include "model/SampleLocator.h"
#include "platform/Text.h"

namespace conversion {

std::string SampleSurvey::statusText() const {
    return std::to_string(found) + " files found, " + std::to_string(missing) + " missing files";
}

SampleSurvey SurveySampleFolders(const std::vector<model::EXS24Sample>& samples) {
    SampleSurvey survey;
    const model::EXS24Sample* first = nullptr;
    for (const auto& s : samples) {
        if (!s.Deleted) {
            first = &s;
            break;
        }
    }
    if (!first) return survey;

    // Backslashes become slashes and a final "/" is added when missing, so "x\y" becomes "x/y/".
    // An empty SamplePath becomes "/".
    survey.fullPath = platform::replaceAll(first->SamplePath, "\\", "/");
    if (survey.fullPath.empty() || survey.fullPath.back() != '/') survey.fullPath += '/';
    // The full path ends with "/": the field before that last "/" is its
    // last folder name.
    const std::string_view full = survey.fullPath;
    // Example: "/a/b/Piano/" gives withoutLast "/a/b/Piano", the last slash at 4, and topFolder
    // "Piano/". Without any slash the whole remainder is used, so a fullPath of "/" gives
    // topFolder "/".
    const std::string_view withoutLast = full.substr(0, full.size() - 1);
    const auto slash = withoutLast.rfind('/');
    survey.topFolder = std::string(slash == std::string_view::npos ? withoutLast : withoutLast.substr(slash + 1)) + "/";
    return survey;
}

void AddSurveyPlaces(std::vector<std::string>& places, const SampleSurvey& survey,
                     const std::vector<model::EXS24Sample>& samples, const std::string& instrumentFolderPath,
                     const ConversionOptions& options) {
    std::string folder = instrumentFolderPath;
    if (folder.empty() || folder.back() != '/') folder += '/';
    for (const auto& s : samples) {
        // This filter must match CountSamples, which takes one answer only for each named sample
        // that is not deleted.
        if (s.Deleted || s.SampleName.empty()) continue;
        switch (options.pathMode) {
        case SamplePathMode::NoPathOffset: places.push_back(platform::concat({folder, s.SampleName})); break;
        case SamplePathMode::TopFolder:
            places.push_back(platform::concat({folder, survey.topFolder, s.SampleName}));
            break;
        case SamplePathMode::FullPath: places.push_back(platform::concat({survey.fullPath, s.SampleName})); break;
        case SamplePathMode::FreeText:
            places.push_back(platform::concat({options.freeTextFolder, s.SampleName}));
            break;
        }
    }
}

void CountSamples(SampleSurvey& survey, const std::vector<model::EXS24Sample>& samples,
                  const std::vector<model::FileProbe::Answer>& answers) {
    // A sample without a name is never found, as in the sample search.
    std::size_t next = 0;
    for (const auto& s : samples) {
        if (s.Deleted) continue;
        // The name is tested first, so an unnamed sample takes no answer. at() throws
        // std::out_of_range when there are fewer answers than named samples.
        if (!s.SampleName.empty() && answers.at(next++).exists)
            ++survey.found;
        else
            ++survey.missing;
    }
}

bool NamesSamplesFolder(const ConversionOptions& options) {
    return options.pathMode == SamplePathMode::NoPathOffset && options.copyOptionEnabled && options.copyOptionTicked;
}

void AppendControlSection(std::string& sfz, const SampleSurvey& survey, const std::string& baseName,
                          const ConversionOptions& options) {
    std::string path;
    switch (options.pathMode) {
    case SamplePathMode::NoPathOffset:
        // Without the copy option enabled and ticked, this mode gives no folder, and nothing at
        // all is appended.
        if (!NamesSamplesFolder(options)) return;
        path = model::SamplesFolderName(baseName) + "/";
        break;
    case SamplePathMode::TopFolder: path = survey.topFolder; break;
    case SamplePathMode::FullPath: path = survey.fullPath; break;
    case SamplePathMode::FreeText:
        // A free-text folder that is only whitespace writes nothing. Any other text is written as
        // typed, untrimmed.
        if (platform::trim(options.freeTextFolder).empty()) return;
        path = options.freeTextFolder;
        break;
    }
    sfz += platform::kLineEnding;
    sfz += "<control>";
    sfz += platform::kLineEnding;
    sfz += "default_path=";
    sfz += path;
    sfz += platform::kLineEnding;
}

}  // namespace conversion

// Loads arbitrary bytes as an options file into a container holding one option of each kind,
// then saves the container again: nothing the file says may crash either step.
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_folder.h"
#include "options/option_types.h"
#include "options/options.h"
#include "platform/base/process_environment.h"
#include "platform/base/text.h"

namespace {

std::string g_folder;

std::unique_ptr<lumexo::OptionsC> MakeOptions() {
    using namespace lumexo;
    auto options = std::make_unique<OptionsC>(u"Software\\Fuzz", u"/nonexistent", u"page.htm");
    options->AddOption(u"Flag", InFile::kYes, OptionType::kBool, OptionValueC(false), LoadNow::kNo);
    options->AddOption(u"Mode", InFile::kYes, OptionType::kRadio, OptionValueC(0), LoadNow::kNo);
    options->AddOption(u"Count", InFile::kYes, OptionType::kInt, OptionValueC(0), LoadNow::kNo);
    options->AddOption(u"Ratio", InFile::kYes, OptionType::kDouble, OptionValueC(0.0),
                       LoadNow::kNo);
    options->AddOption(u"Name", InFile::kYes, OptionType::kString, OptionValueC(std::u16string()),
                       LoadNow::kNo);
    options->AddOption(u"Items", InFile::kYes, OptionType::kStringListSingle,
                       OptionValueC(StringList{}), LoadNow::kNo);
    options->AddOption(u"Hosts", InFile::kYes, OptionType::kStringListDouble,
                       OptionValueC(StringList{}, StringList{}), LoadNow::kNo);
    return options;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_folder = lumexo::fuzz::MakeFuzzFolder("options");
    ::setenv(lumexo::kEnvHome, g_folder.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input = g_folder + "/input.xml";
    const std::string output = g_folder + "/output.xml";
    if (std::FILE* file = std::fopen(input.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    } else {
        return 0;
    }
    auto options = MakeOptions();
    if (options->LoadFile(lumexo::Utf8ToUtf16(input))) {
        ::unlink(output.c_str());
        // A save may fail (text the options file cannot carry); the target looks for crashes.
        (void)options->SaveFile(lumexo::Utf8ToUtf16(output));
    }
    return 0;
}

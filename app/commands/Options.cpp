/*
 * Splits a command's words into options and operands according to the option list the command
 * passes in. ParseOptions walks the words once and throws UsageError at the first one that breaks
 * the rules. The commands then query the result through Has and Value.
 */
#include "app/commands/Options.h"

#include <algorithm>

namespace velmora {

bool ParsedOptions::Has(const std::string& name) const
{
    return std::any_of(options.begin(), options.end(), [&](const auto& o) { return o.first == name; });
}

std::optional<std::string> ParsedOptions::Value(const std::string& name) const
{
    // Searches from the back so that a repeated option overrides the earlier one: "--count 5
    // --count 9" gives 9.
    for (auto it = options.rbegin(); it != options.rend(); ++it)
        if (it->first == name)
            return it->second;
    return std::nullopt;
}

ParsedOptions ParseOptions(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs)
{
    ParsedOptions parsed;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        // The size test makes "" and "-" operands and also keeps word[0] from being read on an
        // empty word.
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            parsed.operands.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        const OptionSpec* spec = nullptr;
        std::optional<std::string> inlineValue;
        std::string shown = word; // the option as the user wrote it, for messages
        if (word.rfind("--", 0) == 0) {
            std::string name = word.substr(2);
            // Splits at the first "=", so "--name=a=b" has the value "a=b". "--name=" gives an
            // empty value, which is not the same as none.
            if (const std::size_t eq = name.find('='); eq != std::string::npos) {
                inlineValue = name.substr(eq + 1);
                name.resize(eq);
                shown = "--" + name;
            }
            for (const OptionSpec& s : specs)
                if (s.name == name)
                    spec = &s;
        } else if (word.size() == 2) {
            // Short options cannot be joined or carry a value: "-hV" is longer than two
            // characters, leaves spec null and is reported as unknown.
            for (const OptionSpec& s : specs)
                if (s.shortName != 0 && s.shortName == word[1])
                    spec = &s;
        }
        if (!spec)
            throw UsageError("不明なオプションです: " + shown);
        if (!spec->takesValue && inlineValue)
            throw UsageError("オプション " + shown + " は値を取りません");
        std::string value;
        if (spec->takesValue) {
            if (inlineValue) {
                value = *inlineValue;
            } else {
                if (i + 1 >= args.size())
                    throw UsageError("オプション " + shown + " には値が必要です");
                // The next word is taken as it is, even when it starts with "-": "--name --help"
                // sets the name to "--help".
                value = args[++i];
            }
        }
        // Stores the long name also for a short form, so Has("help") finds "-h".
        parsed.options.emplace_back(spec->name, std::move(value));
    }
    return parsed;
}

} // namespace velmora

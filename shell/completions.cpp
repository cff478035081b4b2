#include "shell/completions.h"

#include <algorithm>
#include <vector>

#include "shell/options.h"
#include "shell/tool_table.h"

namespace {

// What the scripts are made from: the table's commands and options and the program's own.
struct Words {
    std::string commands;      // every command, then help
    std::string valueLongs;    // long options that take a value
    std::string valueLetters;  // short letters that take a value
    std::string fileLongs;     // long options whose value is a FILE
    std::string fileLetters;   // short letters whose value is a FILE
    std::string allOptions;    // every long option, as --NAME
};

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) {
        text.append(text.empty() ? "" : " ").append(word);
    }
    return text;
}

std::vector<const CommandOption*> everyOption() {
    std::vector<const CommandOption*> options = programOptions();
    for (const CommandOption& option : commandOptions()) {
        options.push_back(&option);
    }
    return options;
}

// Whether a program option is the dialogue's alone, and not offered after a command.
bool dialogueOnly(const CommandOption& option) {
    return option.name == "no-music" || option.name == "song";
}

// The long options offered after a command: its own and the program's, but the dialogue's.
std::string optionsAfter(const Tool& tool) {
    std::vector<std::string> names;
    for (const CommandOption* option : optionsOf(tool)) {
        names.push_back("--" + std::string(option->name));
    }
    for (const CommandOption* option : programOptions()) {
        if (!dialogueOnly(*option)) {
            names.push_back("--" + std::string(option->name));
        }
    }
    std::sort(names.begin(), names.end());
    return joined(names);
}

Words words() {
    Words made;
    std::vector<std::string> commands;
    for (const Tool& tool : toolTable()) {
        if (!tool.command.empty()) {
            commands.emplace_back(tool.command);
        }
    }
    commands.emplace_back("help");
    made.commands = joined(commands);
    std::vector<std::string> valueLongs;
    std::vector<std::string> fileLongs;
    std::vector<std::string> all;
    for (const CommandOption* option : everyOption()) {
        all.push_back("--" + std::string(option->name));
        if (option->kind == OptionKind::Flag) {
            continue;
        }
        valueLongs.emplace_back(option->name);
        if (option->letter != 0) {
            made.valueLetters += option->letter;
        }
        if (option->argument == "FILE") {
            fileLongs.emplace_back(option->name);
            if (option->letter != 0) {
                made.fileLetters += option->letter;
            }
        }
    }
    std::sort(all.begin(), all.end());
    made.valueLongs = joined(valueLongs);
    made.fileLongs = joined(fileLongs);
    made.allOptions = joined(all);
    return made;
}

// Reads the words before the one being completed as getopt_long reads them, in the shell
// syntax bash and zsh share: the value of an option that takes one is the word after it (or
// after "=", which bash makes a word of its own; zsh keeps it in the option's word), "--"
// ends the options, an abbreviation of a long option counts as the option, and the first
// other word is the command. Leaves command, operands, takes_value and value_option set.
std::string readWordsFunction(const Words& made, std::string_view first, std::string_view last,
                              std::string_view word) {
    return std::string(
               "    local command=\"\" operands=0 options_ended=\"\" takes_value=\"\" "
               "value_option=\"\" word i name\n"
               "    for ((i = ") +
           std::string(first) + "; i < " + std::string(last) +
           "; i++)); do\n"
           "        word=" +
           std::string(word) +
           "\n"
           "        if [[ -n $takes_value ]]; then\n"
           "            takes_value=\"\"\n"
           "            [[ $word == = ]] && takes_value=yes\n"
           "            continue\n"
           "        fi\n"
           "        if [[ -z $options_ended && $word == -?* && $word != -[0-9]* ]]; then\n"
           "            case $word in\n"
           "                --) options_ended=yes ;;\n"
           "                --*=*) ;;\n"
           "                --*)\n"
           "                    for name in " +
           made.valueLongs +
           "; do\n"
           "                        if [[ $name == \"${word#--}\"* ]]; then\n"
           "                            takes_value=yes\n"
           "                            value_option=$name\n"
           "                        fi\n"
           "                    done ;;\n" +
           (made.valueLetters.empty() ? std::string()
                                      : "                -*[" + made.valueLetters +
                                            "])\n"
                                            "                    takes_value=yes\n"
                                            "                    value_option=${word: -1} ;;\n") +
           "            esac\n"
           "            continue\n"
           "        fi\n"
           "        if [[ -z $command ]]; then\n"
           "            command=$word\n"
           "        else\n"
           "            operands=$((operands + 1))\n"
           "        fi\n"
           "    done\n";
}

// The case arms that set options to what a command takes.
std::string optionArms() {
    std::string arms;
    for (const Tool& tool : toolTable()) {
        if (!tool.command.empty()) {
            arms += "        " + std::string(tool.command) + ") options=\"" + optionsAfter(tool) +
                    "\" ;;\n";
        }
    }
    return arms;
}

// The case arms that set choices to what an operand spells out, by command and place.
std::string choiceArms() {
    std::string arms;
    for (const Tool& tool : toolTable()) {
        for (std::size_t place = 0; place < 8; ++place) {
            const std::vector<std::string_view> choices = operandChoices(tool, place);
            if (!choices.empty()) {
                std::vector<std::string> names(choices.begin(), choices.end());
                arms += "        " + std::string(tool.command) + ":" + std::to_string(place) +
                        ") choices=\"" + joined(names) + "\" ;;\n";
            }
        }
    }
    return arms;
}

// Whether the option being given a value takes a FILE, as a shell test.
std::string fileValueTest(const Words& made) {
    std::string test = "false";
    if (!made.fileLongs.empty()) {
        test += " || [[ \" " + made.fileLongs + " \" == *\" $value_option \"* ]]";
    }
    if (!made.fileLetters.empty()) {
        test += " || [[ $value_option == [" + made.fileLetters + "] ]]";
    }
    return test;
}

// What bash and zsh do once the words are read, in their shared syntax: a file where a FILE
// value is being typed (offerFiles), nothing for another value, the options that apply where
// an option is being typed, else the choices of the operand at the cursor; offerWords is the
// shell's statement that offers the words of the variable named words.
std::string offerings(const Words& made, const std::string& offerFiles,
                      const std::string& offerWords) {
    const auto offer = [&offerWords](const std::string& variable) {
        std::string statement = offerWords;
        for (std::size_t at; (at = statement.find("words")) != std::string::npos;) {
            statement.replace(at, 5, variable);
        }
        return statement;
    };
    return "    if [[ -n $takes_value ]]; then\n"
           "        if " +
           fileValueTest(made) + "; then\n            " + offerFiles +
           "\n"
           "        fi\n"
           "        return 0\n"
           "    fi\n"
           "    if [[ -z $options_ended && $cur == -* ]]; then\n"
           "        case $command in\n"
           "        \"\") options=\"" +
           made.allOptions + "\" ;;\n" + optionArms() +
           "        *) options=\"--help --seed --version\" ;;\n"
           "        esac\n        " +
           offer("options") +
           "\n"
           "        return 0\n"
           "    fi\n"
           "    case $command:$operands in\n"
           "        :*) choices=\"" +
           made.commands +
           "\" ;;\n"
           "        help:0) choices=\"" +
           made.commands.substr(0, made.commands.rfind(' ')) + "\" ;;\n" + choiceArms() +
           "    esac\n    " + offer("choices") +
           "\n"
           "    return 0\n";
}

std::string bashScript() {
    const Words made = words();
    // bash makes "=" a word of its own: "--file=" leaves "=" or the value's start at the cursor.
    return "# bash completion for vql, made by `vql --print-completion=bash` from its table of\n"
           "# commands and options. Installed as /usr/share/bash-completion/completions/vql, "
           "which\n"
           "# bash-completion loads the first time a vql command line is completed.\n"
           "\n"
           "_vql() {\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} options choices=\"\"\n"
           "    COMPREPLY=()\n" +
           readWordsFunction(made, "1", "COMP_CWORD", "${COMP_WORDS[i]}") +
           "    if [[ $cur == = ]]; then\n"
           "        takes_value=yes\n"
           "        cur=\"\"\n"
           "    fi\n" +
           // As file names: quoted where they need it, a folder with its "/".
           offerings(made,
                     "compopt -o filenames 2>/dev/null\n"
                     "            mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")",
                     "mapfile -t COMPREPLY < <(compgen -W \"$words\" -- \"$cur\")") +
           "}\n"
           "complete -F _vql vql\n";
}

std::string zshScript() {
    const Words made = words();
    return "#compdef vql\n"
           "# zsh completion for vql, made by `vql --print-completion=zsh` from its table of\n"
           "# commands and options. Installed as /usr/share/zsh/vendor-completions/_vql.\n"
           "\n"
           "_vql() {\n"
           "    local cur=${words[CURRENT]} options choices=\"\"\n" +
           readWordsFunction(made, "2", "CURRENT", "${words[i]}") +
           offerings(made, "_files", "[[ -n $words ]] && compadd -- ${=words}") +
           "}\n"
           "\n"
           "if [[ ${funcstack[1]} == _vql ]]; then\n"
           "    _vql \"$@\"\n"
           "else\n"
           "    compdef _vql vql\n"
           "fi\n";
}

// fish's words for one option: its short and long names, whether it takes a value and its
// help.
std::string fishOption(const CommandOption& option) {
    std::string line;
    if (option.letter != 0) {
        line += std::string(" -s ") + option.letter;
    }
    line += " -l " + std::string(option.name);
    if (option.kind != OptionKind::Flag) {
        line += option.argument == "FILE" ? " -rF" : " -x";
    }
    // Single-quoted for fish, where a quote and a backslash take a backslash.
    std::string help;
    for (const char c : option.help.substr(0, option.help.find('\n'))) {
        if (c == '\'' || c == '\\') {
            help += '\\';
        }
        help += c;
    }
    return line + " -d '" + help + "'";
}

std::string fishScript() {
    const Words made = words();
    // __vql_at COMMAND [OPERANDS]: whether the line before the cursor has that command (empty
    // for none yet) with that many operands after it (any number when not given), the
    // options not ended by "--", read as bash's and zsh's completions read it.
    std::string script =
        "# fish completion for vql, made by `vql --print-completion=fish` from its table of\n"
        "# commands and options. Installed as\n"
        "# /usr/share/fish/vendor_completions.d/vql.fish.\n"
        "\n"
        "function __vql_at\n"
        "    set -l command ''\n"
        "    set -l operands 0\n"
        "    set -l ended ''\n"
        "    set -l value ''\n"
        "    for word in (commandline -opc)[2..-1]\n"
        "        if test -n \"$value\"\n"
        "            set value ''\n"
        "            continue\n"
        "        end\n"
        "        if test -z \"$ended\"; and string match -qr -- '^-[^0-9]' $word\n"
        "            if test $word = --\n"
        "                set ended yes\n"
        "            else if string match -q -- '--*=*' $word\n"
        "            else if string match -q -- '--*' $word\n"
        "                for name in " +
        made.valueLongs +
        "\n"
        "                    string match -q -- (string sub -s 3 -- $word)'*' $name; and set value "
        "yes\n"
        "                end\n" +
        (made.valueLetters.empty()
             ? std::string()
             : "            else if string match -qr -- '^-[^-]*[" + made.valueLetters +
                   "]$' $word\n"
                   "                set value yes\n") +
        "            end\n"
        "            continue\n"
        "        end\n"
        "        if test -z \"$command\"\n"
        "            set command $word\n"
        "        else\n"
        "            set operands (math $operands + 1)\n"
        "        end\n"
        "    end\n"
        "    test -z \"$ended\"; or string match -qr -- '^[^-]' (commandline -ct); or "
        "test -z (commandline -ct); or return 1\n"
        "    test \"$command\" = \"$argv[1]\"; and begin; test (count $argv) -lt 2; or test "
        "$operands -eq $argv[2]; end\n"
        "end\n"
        "\n"
        "# Options only where the options have not ended.\n"
        "function __vql_options_at\n"
        "    set -l words (commandline -opc)\n"
        "    contains -- -- $words; and return 1\n"
        "    __vql_at $argv\n"
        "end\n"
        "\n"
        "complete -c vql -f\n";
    for (const Tool& tool : toolTable()) {
        if (tool.command.empty()) {
            continue;
        }
        script += "complete -c vql -n '__vql_at \"\"' -a " + std::string(tool.command) + " -d '" +
                  std::string(tool.summary) + "'\n";
    }
    script += "complete -c vql -n '__vql_at \"\"' -a help -d 'this help, or the help of COMMAND'\n";
    script += "complete -c vql -n '__vql_at help 0' -a '" +
              made.commands.substr(0, made.commands.rfind(' ')) + "'\n";
    for (const CommandOption* option : programOptions()) {
        script += "complete -c vql -n '__vql_options_at \"\"" +
                  (dialogueOnly(*option) ? std::string() : "; or not __vql_at \"\"") + "'" +
                  fishOption(*option) + "\n";
    }
    for (const CommandOption& option : commandOptions()) {
        std::string condition = "__vql_options_at \"\"";
        for (const Tool& tool : toolTable()) {
            if (takesOption(tool, option.name)) {
                condition += "; or __vql_options_at " + std::string(tool.command);
            }
        }
        script += "complete -c vql -n '" + condition + "'" + fishOption(option) + "\n";
    }
    for (const Tool& tool : toolTable()) {
        for (std::size_t place = 0; place < 8; ++place) {
            const std::vector<std::string_view> choices = operandChoices(tool, place);
            if (!choices.empty()) {
                const std::vector<std::string> names(choices.begin(), choices.end());
                script += "complete -c vql -n '__vql_at " + std::string(tool.command) + " " +
                          std::to_string(place) + "' -a '" + joined(names) + "'\n";
            }
        }
    }
    return script;
}

}  // namespace

std::string completionScript(std::string_view shell) {
    if (shell == "bash") {
        return bashScript();
    }
    if (shell == "zsh") {
        return zshScript();
    }
    if (shell == "fish") {
        return fishScript();
    }
    return {};
}

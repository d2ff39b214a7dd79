#include "update_ops.h"

#include <unistd.h>

#include "ini/ini.h"
#include "test_util.h"

namespace
{

int16_t set_a()
{
    return ini_set_value("test.ini", "header1", "a", "9");
}

int16_t put_k()
{
    return ini_put_value("test.ini", "header1", "k", "v");
}

int16_t remove_a()
{
    return ini_remove_key("test.ini", "header1", "a");
}

const struct ini_options COMMON = {nullptr, 0, nullptr, INI_RULES_COMMON, 0, 0};

int16_t common_put_k()
{
    return ini_put_value_ex("test.ini", "header1", "k", "v", &COMMON);
}

int16_t common_remove_a()
{
    return ini_remove_key_ex("test.ini", "header1", "a", &COMMON);
}

int16_t common_remove_header1()
{
    return ini_remove_section_ex("test.ini", "header1", &COMMON);
}

// A text with LF line ends for CR LF ones: the common rules keep them.
std::string lf(std::string text)
{
    for (size_t at; (at = text.find("\r\n")) != std::string::npos;)
        text.erase(at, 1);
    return text;
}

} // namespace

std::vector<UpdateOp> make_update_ops(std::string (*tail)(int lines))
{
    const std::string head = "; settings\r\n[header1]\r\nb = 2\r\n";
    const std::string long_tail = tail(300), short_tail = tail(20);
    const std::string old_text = head + "a = 1\r\n" + long_tail;
    const std::string new_text = head + "a=9\r\n" + long_tail;
    const std::string short_old = head + "a = 1\r\n" + short_tail;
    // Behind "a", a blank line and a comment that ends the occurrence: the
    // key goes in between, and the blank line is copied again behind it.
    const size_t a = short_old.find("a = 1\r\n") + 7;
    std::string put_old =
        short_old.substr(0, a) + "\r\n; more\r\n" + short_old.substr(a);
    std::string put_new =
        short_old.substr(0, a) + "k=v\r\n\r\n; more\r\n" + short_old.substr(a);
    std::string removed = short_old.substr(0, a - 7) + short_old.substr(a);
    // Under the common rules, on LF texts: the key goes in behind the
    // occurrence's last key line in its layout, the blank line and the
    // comment stay behind it; a remove takes the key from both occurrences
    // of the section, and the removal of the section both of them whole.
    const std::string rest = "[next]\r\n" + short_tail;
    const std::string common_put_old =
                          lf(short_old.substr(0, a) + "\r\n; more\r\n" + rest),
                      common_put_new = lf(short_old.substr(0, a) +
                                          "k = v\r\n\r\n; more\r\n" + rest);
    const std::string common_old =
        lf(short_old.substr(0, a) + rest + "[Header1] ; again\r\na=2\r\n");
    const std::string common_removed =
        lf(short_old.substr(0, a - 7) + rest + "[Header1] ; again\r\n");
    const std::string common_section_removed = lf("; settings\r\n" + rest);
    return {
        {"set", set_a, false, old_text, new_text, new_text, INI_UPDATED},
        {"put", put_k, false, put_old, put_new, put_new, INI_UPDATED},
        {"remove", remove_a, false, short_old, removed, short_old,
         INI_NOT_FOUND},
        {"put creating the file", put_k, true, "", "[header1]\r\nk=v\r\n", "",
         INI_UPDATED},
        {"common put", common_put_k, false, common_put_old, common_put_new,
         common_put_new, INI_UPDATED},
        {"common remove", common_remove_a, false, common_old, common_removed,
         common_old, INI_NOT_FOUND},
        {"common remove of a section", common_remove_header1, false, common_old,
         common_section_removed, common_old, INI_NOT_FOUND},
    };
}

std::vector<UpdateRun> update_runs(const std::vector<UpdateOp> &ops)
{
    std::vector<UpdateRun> runs;
    for (size_t i = 0; i < ops.size(); i++) {
        runs.push_back({i, 0});
        if (ops[i].new_text.size() > ops[i].old_text.size())
            runs.push_back({i, 1});
    }
    return runs;
}

void set_up_update(const UpdateOp &op, bool left_over)
{
    unlink("tmp.ini");
    if (op.missing)
        unlink("test.ini");
    else
        write_file("test.ini", op.old_text);
    // A record whose file is gone stops every update: where test.ini is
    // missing, the stale record is another file's.
    if (left_over && op.missing)
        write_file("other.ini", "[other]\r\n");
    if (left_over)
        write_file(
            "tmp.ini",
            journal_of("[stale]\r\n", op.missing ? "other.ini" : "test.ini"));
}

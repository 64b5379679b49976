#include "settings/diagram_system.h"

#include <string>

namespace virelle {

namespace {

bool same_ignoring_case(std::string_view a, std::string_view b)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

} // namespace

const DiagramSystem* find_system(int code)
{
    for (const auto& s : diagram_systems())
        if (s.code == code)
            return &s;
    return nullptr;
}

const DiagramSystem* find_system(std::string_view name)
{
    for (const auto& s : diagram_systems())
        if (name == s.radio_text || name == std::to_string(s.code) || same_ignoring_case(name, s.alias))
            return &s;
    return nullptr;
}

std::vector<const ParameterField*> fields_of(const DiagramSystem& system)
{
    std::vector<const ParameterField*> out;
    for (const ParameterRow* row : system.rows) {
        out.push_back(row->first);
        if (row->second)
            out.push_back(row->second);
    }
    return out;
}

bool has_field(const DiagramSystem& system, const ParameterField& field)
{
    for (const ParameterRow* row : system.rows)
        if (row->first == &field || row->second == &field)
            return true;
    return false;
}

} // namespace virelle

#include "options/option.h"

namespace lumexo {

OptionC::OptionC(OptionType type, std::u16string name, InFile inFile, const OptionValueC& value)
    : m_type(type), m_name(std::move(name)), m_value(value), m_inFile(inFile) {}

}  // namespace lumexo

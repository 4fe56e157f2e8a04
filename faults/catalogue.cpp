// The catalogue's two questions of its family rows: which members they
// enumerate, and which member a name is. Both go by what the rows' slots say
// (faults/family.hpp), with no case for any one family.
#include "faults/catalogue.hpp"

namespace sbst::faults {

namespace {

// Every combination of a family's slot values, in slot order.
void enumerate(const Family& fam, std::size_t i, Args& a, std::vector<std::string>& out, bool suite) {
  if (i == fam.slots.size()) {
    if (!fam.valid(a)) return;
    std::string n(fam.info.id);
    const bool short_name = !a.v.empty() && fam.slots.back().unnamed && fam.slots.back().may_leave_out(a);
    const std::size_t shown = short_name ? a.v.size() - 1 : a.v.size();
    for (std::size_t k = 0; k < shown; ++k) {
      n += ":";
      n += a.v[k];
    }
    out.push_back(n);
    return;
  }
  for (const auto& v : fam.slots[i].values) {
    a.v.push_back(v);
    enumerate(fam, i + 1, a, out, suite);
    a.v.pop_back();
  }
  if (suite)
    for (const auto& v : fam.slots[i].suite_values) {
      a.v.push_back(v);
      enumerate(fam, i + 1, a, out, suite);
      a.v.pop_back();
    }
}

std::vector<std::string> split(std::string_view s, char c) {
  std::vector<std::string> v;
  std::size_t b = 0;
  for (;;) {
    const auto e = s.find(c, b);
    v.emplace_back(s.substr(b, e == std::string_view::npos ? std::string_view::npos : e - b));
    if (e == std::string_view::npos) break;
    b = e + 1;
  }
  return v;
}

// The values a name gives a family's slots, or nullopt when they do not fit them.
std::optional<Args> values_for(const Family& f, std::vector<std::string> vals) {
  const std::size_t n = f.slots.size();
  if (n == 0) return vals.empty() ? std::optional<Args>(Args{}) : std::nullopt;
  // The last slot takes the rest of the name whole: its values may hold colons.
  if (vals.size() > n) {
    for (std::size_t i = n; i < vals.size(); ++i) vals[n - 1] += ":" + vals[i];
    vals.resize(n);
  }
  const bool implied = vals.size() + 1 == n && f.slots.back().implied;
  if (implied) vals.push_back(*f.slots.back().implied);
  if (vals.size() != n) return std::nullopt;
  for (std::size_t i = 0; i < n; ++i)
    if (!f.slots[i].accepts(vals[i])) return std::nullopt;
  Args a{std::move(vals)};
  if (!f.valid(a) || (implied && !f.slots.back().may_leave_out(a))) return std::nullopt;
  return a;
}

}  // namespace

std::string Alias::member_name(int param) const {
  std::string m(member);
  if (has_param) m += (param < 0 ? "-" : "+") + std::to_string(param < 0 ? -param : param);
  return m;
}

Catalogue::Catalogue(std::vector<Family> families, std::vector<Alias> aliases, bool suite)
    : families_(std::move(families)), aliases_(std::move(aliases)), suite_(suite) {
  for (const auto& f : families_) infos_.push_back(f.info);
}

const Catalogue& Catalogue::standard() {
  static const Catalogue c(standard_families(), standard_aliases());
  return c;
}

const Catalogue& Catalogue::suite() {
  static const Catalogue c(standard_families(), standard_aliases(), true);
  return c;
}

const std::vector<std::string>& Catalogue::names() const {
  std::call_once(enumerated_, [this] {
    for (const auto& f : families_) {
      if (f.suite_only && !suite_) continue;
      Args a;
      enumerate(f, 0, a, names_, suite_);
    }
  });
  return names_;
}

std::optional<Member> Catalogue::find(std::string_view name) const {
  std::vector<std::string> parts = split(name, ':');
  const std::string id = parts.front();
  parts.erase(parts.begin());
  for (const auto& f : families_) {
    if (id != f.info.id) continue;
    const auto a = values_for(f, parts);
    if (!a) continue;
    Member m;
    m.name = std::string(name);
    m.family = std::string(f.info.id);
    m.hook = std::string(f.info.hook);
    for (std::size_t i = 0; i < a->v.size(); ++i) m.params.push_back({std::string(f.slots[i].name), a->v[i]});
    f.build(*a, m);
    return m;
  }
  return std::nullopt;
}

const Alias* Catalogue::find_alias(std::string_view name) const {
  for (const auto& k : aliases_)
    if (k.name == name || (!k.other.empty() && k.other == name)) return &k;
  return nullptr;
}

std::vector<const Alias*> Catalogue::aliases_of(std::string_view member) const {
  std::vector<const Alias*> v;
  for (const auto& k : aliases_)
    if (k.member_name(k.default_param) == member) v.push_back(&k);
  return v;
}

}  // namespace sbst::faults

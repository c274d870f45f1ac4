/*
 * Runs one set of rules over the memory store and the file store, then checks a few points of the
 * value type and the memory store alone. The parameter carries a factory; the fixture calls it for
 * each test with a fresh temporary folder, and the tests speak to the result through the common
 * interface. The rules cover how set values and registered defaults are layered, what missing keys
 * read as, and how kinds convert.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "fakes/TempFolder.h"
#include "platform/settings/FilePreferencesStore.h"
#include "platform/settings/MemoryPreferencesStore.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// The rules every store shares, run over both implementations so the file store cannot drift
// from the memory store.
struct StoreFactory
{
    // Becomes part of the test's name, so it may hold just letters, digits and underscores and
    // must differ between factories.
    std::string name;
    std::function<std::shared_ptr<PreferencesStore>(const TempFolder&)> make;
};

class PreferencesStoreContractTest : public testing::TestWithParam<StoreFactory>
{
protected:
    TempFolder m_folder;
    // Declared after the folder because it is made from it. Members are destroyed in reverse, so
    // the fixture also lets go of the store before the folder.
    std::shared_ptr<PreferencesStore> m_store = GetParam().make(m_folder);
    PreferencesStore& store() { return *m_store; }
};

TEST_P(PreferencesStoreContractTest, StoredValueHidesRegisteredDefaultUntilRemoved)
{
    store().registerDefaults({{"a", std::int64_t{1}}});
    store().set(std::int64_t{5}, "a");
    EXPECT_EQ(store().integerForKey("a"), 5);

    // Setting nothing removes the stored 5, and the registered 1 shows through again. It does not
    // store an empty value that would hide the default.
    store().set(std::nullopt, "a");
    EXPECT_EQ(store().integerForKey("a"), 1);

    // Registering a key again replaces its earlier default.
    store().registerDefaults({{"a", std::int64_t{2}}});
    EXPECT_EQ(store().integerForKey("a"), 2);

    // Registering does not change a set value; removing an absent key is harmless.
    store().set(std::string("mine"), "b");
    store().registerDefaults({{"b", std::string("default")}});
    EXPECT_EQ(store().stringForKey("b"), "mine");
    store().set(std::nullopt, "never-set");
    EXPECT_EQ(store().objectForKey("never-set"), std::nullopt);
}

TEST_P(PreferencesStoreContractTest, MissingKeysReadAsNothing)
{
    EXPECT_EQ(store().objectForKey("x"), std::nullopt);
    EXPECT_EQ(store().stringForKey("x"), std::nullopt);
    EXPECT_EQ(store().dataForKey("x"), std::nullopt);
    // The bool and number readers have no way to say "missing": they give false or zero, just as
    // for a stored false or 0. A caller who needs the difference has to ask objectForKey.
    EXPECT_FALSE(store().boolForKey("x"));
    EXPECT_EQ(store().doubleForKey("x"), 0.0);
    EXPECT_EQ(store().integerForKey("x"), 0);
}

TEST_P(PreferencesStoreContractTest, KindsConvertOnlyBetweenNumbers)
{
    const WallTime date = wallTimeFromReferenceSeconds(1000);
    struct Case
    {
        const char* name;
        PreferenceValue value;
        double asDouble;
        std::int64_t asInteger;
        bool asBool;
        bool readsAsString;
        bool readsAsData;
    };
    // The bool is taken from the value itself, not from its integer form: 0.25 reads as integer 0
    // but as true. Text, bytes and dates are not parsed or converted, so their number readers give
    // zero.
    const Case cases[] = {
        {"integer 3", std::int64_t{3}, 3.0, 3, true, false, false},
        {"integer 0", std::int64_t{0}, 0.0, 0, false, false, false},
        {"double 2.75 drops the fraction", 2.75, 2.75, 2, true, false, false},
        {"double -2.75 drops toward zero", -2.75, -2.75, -2, true, false, false},
        {"double 0.25 is true", 0.25, 0.25, 0, true, false, false},
        {"true", true, 1.0, 1, true, false, false},
        {"false", false, 0.0, 0, false, false, false},
        {"text 1 is no number", std::string("1"), 0.0, 0, false, true, false},
        {"bytes", PreferenceData{"1"}, 0.0, 0, false, false, true},
        {"date", date, 0.0, 0, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store().set(c.value, "x");
        // The conversions are made on reading; the stored value keeps its kind.
        EXPECT_EQ(store().objectForKey("x"), c.value);
        EXPECT_EQ(store().doubleForKey("x"), c.asDouble);
        EXPECT_EQ(store().integerForKey("x"), c.asInteger);
        EXPECT_EQ(store().boolForKey("x"), c.asBool);
        EXPECT_EQ(store().stringForKey("x").has_value(), c.readsAsString);
        EXPECT_EQ(store().dataForKey("x").has_value(), c.readsAsData);
    }
}

TEST_P(PreferencesStoreContractTest, DoublesOutsideTheIntegerRangeSaturate)
{
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case
    {
        double value;
        std::int64_t integer;
        bool boolean;
    };
    // Converting an out-of-range double to an integer is undefined in C++, so the store has to
    // clamp first. The largest integer, 2^63 - 1, has no exact double and rounds up to 2^63, so
    // that value must already count as too large. NaN reads as false, although a plain C++
    // conversion to bool would make it true.
    const Case cases[] = {
        {std::nan(""), 0, false},
        {infinity, max, true},
        {-infinity, min, true},
        {1e19, max, true},
        {9223372036854775808.0, max, true},  // 2^63, one past the largest integer
        {-9223372036854775808.0, min, true}, // -2^63 fits exactly
        {-1e19, min, true},
        {-0.0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        store().set(c.value, "x");
        EXPECT_EQ(store().integerForKey("x"), c.integer);
        EXPECT_EQ(store().boolForKey("x"), c.boolean);
    }
}

// The file store gets a path in the fixture's own folder, so no values carry over from one test to
// the next. The last argument names the variants Memory and File instead of by index.
INSTANTIATE_TEST_SUITE_P(Stores,
                         PreferencesStoreContractTest,
                         testing::Values(StoreFactory{"Memory",
                                                      [](const TempFolder&) -> std::shared_ptr<PreferencesStore> {
                                                          return std::make_shared<MemoryPreferencesStore>();
                                                      }},
                                         StoreFactory{
                                             "File",
                                             [](const TempFolder& folder) -> std::shared_ptr<PreferencesStore> {
                                                 auto opened = FilePreferencesStore::open(folder / "s.json");
                                                 EXPECT_TRUE(opened);
                                                 return opened ? *opened : nullptr;
                                             }}),
                         [](const auto& param) { return param.param.name; });

// In C++ a pointer converts to bool by a built-in conversion, which is preferred to building a
// std::string, so the text case needs special care in the value type. A plain int has to end up as
// the 64-bit kind.
TEST(PreferenceValueTest, LiteralsKeepTheirKind)
{
    // A text literal silently becoming a boolean would be a quiet, lasting settings fault.
    EXPECT_TRUE(std::holds_alternative<std::string>(PreferenceValue("celsius")));
    EXPECT_TRUE(std::holds_alternative<std::int64_t>(PreferenceValue(5)));
    EXPECT_TRUE(std::holds_alternative<double>(PreferenceValue(2.5)));
    EXPECT_TRUE(std::holds_alternative<bool>(PreferenceValue(true)));
}

TEST(MemoryPreferencesStoreTest, KeepsStoredAndRegisteredValuesApart)
{
    MemoryPreferencesStore store;
    store.registerDefaults({{"a", true}});
    store.set(false, "a");
    // The default of true stays registered beneath the stored false; neither map takes in the
    // other's entry.
    EXPECT_EQ(store.values(), (PreferenceMap{{"a", false}}));
    EXPECT_EQ(store.registered(), (PreferenceMap{{"a", true}}));
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID

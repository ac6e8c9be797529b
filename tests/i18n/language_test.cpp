#include "i18n/language.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "i18n/keys.h"

namespace tamsel::i18n {
namespace {

// Sets the three locale variables for one test and restores them after.
class LocaleEnv {
 public:
  LocaleEnv(const char* lc_all, const char* lc_messages, const char* lang) {
    for (int i = 0; i < 3; ++i) {
      const char* old = getenv(kNames[i]);
      saved_[i] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    set(kNames[0], lc_all);
    set(kNames[1], lc_messages);
    set(kNames[2], lang);
  }
  ~LocaleEnv() {
    for (int i = 0; i < 3; ++i) set(kNames[i], saved_[i] ? saved_[i]->c_str() : nullptr);
  }

 private:
  static void set(const char* name, const char* value) {
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  static constexpr const char* kNames[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  std::optional<std::string> saved_[3];
};

TEST(DetectLocale, LanguagePartTable) {
  const struct {
    std::vector<std::string_view> candidates;
    std::string_view expected;
  } cases[] = {
      {{"en-GB"}, "en-US"},
      {{"en_AU.UTF-8"}, "en-US"},
      {{"EN"}, "en-US"},
      {{"ja-JP"}, "ja"},
      {{"de_AT@euro"}, "de"},
      {{"FR_ca"}, "fr"},
      {{"es.UTF-8"}, "es"},
      {{"zh-CN", "fr_FR.UTF-8"}, "fr"},    // unsupported first, the next one decides
      {{"C", "de_DE.UTF-8"}, "de"},         // "C" and "POSIX" are passed over
      {{"POSIX.UTF-8", "ja_JP"}, "ja"},
      {{"c"}, "en-US"},
      {{"_DE", ".de", "@de"}, "en-US"},      // empty language parts are skipped
      {{"deu_DE"}, "en-US"},                  // three-letter codes are not matched
      {{"english"}, "en-US"},
      {{}, "en-US"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.candidates.empty() ? std::string("(none)") : std::string(c.candidates.front()));
    EXPECT_EQ(detect_locale_from_candidates(c.candidates), c.expected);
  }
}

TEST(DetectLocale, EnvironmentOrderAndValidity) {
  const struct {
    const char* lc_all;
    const char* lc_messages;
    const char* lang;
    std::string_view expected;
  } cases[] = {
      {nullptr, nullptr, "fr_FR.UTF-8", "fr"},
      {"de_DE.UTF-8", "ja_JP.UTF-8", "fr_FR.UTF-8", "de"},
      {nullptr, "ja_JP.UTF-8", "fr_FR.UTF-8", "ja"},
      {"C", nullptr, nullptr, "en-US"},
      {"C", nullptr, "es_ES.UTF-8", "es"},
      {"", "", "de_DE", "de"},                // empty variables count as unset
      {"fr\xFF_FR", nullptr, "es_ES", "es"},  // not valid UTF-8: passed over
      {"zh_CN.UTF-8", nullptr, nullptr, "en-US"},
      {nullptr, nullptr, nullptr, "en-US"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.lc_all ? c.lc_all : "-") + " / " + (c.lc_messages ? c.lc_messages : "-") +
                 " / " + (c.lang ? c.lang : "-"));
    LocaleEnv env(c.lc_all, c.lc_messages, c.lang);
    EXPECT_EQ(detect_system_locale(), c.expected);
  }
}

TEST(SetUiLanguage, ExactTagsAreExplicitOthersDetect) {
  LocaleEnv env(nullptr, nullptr, "ja_JP.UTF-8");
  const struct {
    std::optional<std::string> tag;
    std::string_view active;
    std::optional<std::string_view> explicit_tag;
  } cases[] = {
      {"de", "de", "de"},
      {"en-US", "en-US", "en-US"},
      {"es", "es", "es"},
      {"de-DE", "ja", std::nullopt},
      {"DE", "ja", std::nullopt},
      {"EN-US", "ja", std::nullopt},
      {"en", "ja", std::nullopt},
      {"", "ja", std::nullopt},
      {std::nullopt, "ja", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag.value_or("(none)"));
    set_ui_language(c.tag);
    EXPECT_EQ(active_ui_language(), c.active);
    EXPECT_EQ(explicit_ui_language(), c.explicit_tag);
  }
  set_ui_language("en-US");
}

TEST(Translate, StartsInEnglishAndFallsBackToTheKey) {
  // Lookups made before any language is chosen are English.
  EXPECT_EQ(active_ui_language(), "en-US");
  EXPECT_EQ(translate(key::menu_language), "Language");
  EXPECT_EQ(translate("no.such.key"), "no.such.key");
  EXPECT_EQ(translate(""), "");
}

TEST(Translate, MissingKeyTextOutlivesTheCallersString) {
  std::string_view shown;
  {
    std::string temporary = "menu.not_in_any_catalogue_";
    temporary += "1234";
    shown = translate(temporary);
    temporary.assign(temporary.size(), 'x');
  }
  EXPECT_EQ(shown, "menu.not_in_any_catalogue_1234");
}

TEST(Translate, LookupOrderActiveThenEnglishThenNone) {
  const std::string active_text = "a.both = Aktiv\na.active_only = Nur aktiv\n";
  const std::string english_text = "a.both = Active\na.english_only = English only\n";
  const auto active = parse_translation_catalogue(active_text).catalogue;
  const auto english = parse_translation_catalogue(english_text).catalogue;
  const TranslationCatalogue empty;

  EXPECT_EQ(lookup_translation(&active, english, "a.both"), "Aktiv");
  EXPECT_EQ(lookup_translation(&active, english, "a.active_only"), "Nur aktiv");
  EXPECT_EQ(lookup_translation(&active, english, "a.english_only"), "English only");
  EXPECT_EQ(lookup_translation(&active, english, "a.neither"), std::nullopt);
  EXPECT_EQ(lookup_translation(nullptr, english, "a.both"), "Active");
  EXPECT_EQ(lookup_translation(&empty, english, "a.both"), "Active");
}

TEST(Translate, LanguageSwitchShowsOnTheNextLookup) {
  set_ui_language("en-US");
  EXPECT_EQ(translate(key::menu_file), "File");
  EXPECT_EQ(translate(key::menu_system_language), "System language");

  set_ui_language("de");
  EXPECT_EQ(translate(key::menu_file), "Datei");
  EXPECT_EQ(translate(key::menu_system_language), "Systemsprache");
  // Still the key itself when no catalogue has it.
  EXPECT_EQ(translate("no.such.key"), "no.such.key");

  set_ui_language("en-US");
  EXPECT_EQ(translate(key::menu_file), "File");
}

TEST(Translate, ConcurrentLookupsDuringSwitches) {
  std::vector<std::thread> readers;
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&] {
      while (!stop.load()) {
        const std::string_view text = translate(key::menu_file);
        if (text != "File" && text != "Datei") bad.fetch_add(1);
      }
    });
  }
  for (int i = 0; i < 200; ++i) set_ui_language(i % 2 ? "de" : "en-US");
  stop.store(true);
  for (auto& thread : readers) thread.join();
  EXPECT_EQ(bad.load(), 0);
  set_ui_language("en-US");
}

TEST(TranslateWithArgs, PlaceholderTable) {
  const TranslationArg value{"value", "Sketch"};
  const TranslationArg w{"w", "1920"};
  const TranslationArg h{"h", "1080"};
  const TranslationArg braces{"value", "{name}"};
  const TranslationArg unnamed{"", "EMPTY"};
  const struct {
    std::string_view text;
    std::vector<TranslationArg> args;
    std::string_view expected;
  } cases[] = {
      {"{w} × {h} px tile", {w, h}, "1920 × 1080 px tile"},
      {"{w} × {h} px tile", {w}, "1920 × {h} px tile"},
      {"Zoom: {value}%", {value, {"value", "second"}}, "Zoom: Sketch%"},
      {"open { brace", {value}, "open { brace"},
      {"open {value", {value}, "open {value"},
      {"a {} b", {value}, "a {} b"},
      {"a {} b", {unnamed}, "a EMPTY b"},
      {"{{value}", {value}, "{{value}"},
      {"{value}{value}", {braces, {"name", "no"}}, "{name}{name}"},  // inserted text is not expanded
      {"no placeholders", {}, "no placeholders"},
      {"close } first {value}", {value}, "close } first Sketch"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(fill_placeholders(c.text, c.args), c.expected);
  }
}

TEST(TranslateWithArgs, CatalogueTexts) {
  set_ui_language("en-US");
  const TranslationArg layer[] = {{"value", "Inks"}};
  EXPECT_EQ(translate_with_args(key::menu_value_remove_this_saved_channel_undoable, layer),
            "Inks\n\nRemove this saved selection (undoable)");
  const TranslationArg sizes[] = {{"w", "256"}, {"h", "128"}};
  EXPECT_EQ(translate_with_args(key::layers_px_tile, sizes), "256 × 128 px tile");
  EXPECT_EQ(translate_with_args("no.such.{key}", sizes), "no.such.{key}");
}

}  // namespace
}  // namespace tamsel::i18n

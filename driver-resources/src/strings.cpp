// The string table. Ids are grouped by topic; a list of choices starts with
// its number of entries as text and the entries follow. Numbers shared with
// the fax wizard's texts (3001, 10106, 10107, 11003, 11029) mean the same.
#include "pommel.h"

#include <platform/resources.h>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace pommel {
namespace {

using Texts = std::vector<std::wstring>;

// A thin front for the table in which every text is Dutch: `add` writes one id and `run` writes a
// list at consecutive ids, so a list's position fixes its ids.
class StringWriter {
 public:
  explicit StringWriter(platform::res::ResourceTable& table) : table_(table) {}
  // Each call hands the table a one-entry list, so every string, including each item of a run,
  // reaches the table on its own.
  void add(UINT id, const std::wstring& text) { table_.strings(kDutch, {{id, text}}); }
  // Consecutive ids from `first`.
  void run(UINT first, const Texts& texts) {
    // `first` is a copy that steps once per text, so run(1126, four texts) fills 1126 to 1129;
    // inserting a text into a list moves every later text of that list up one id.
    for (const std::wstring& text : texts) add(first++, text);
  }

 private:
  // Only a reference is held, so a writer must not outlive the table it was built on.
  platform::res::ResourceTable& table_;
};

// The values go straight to std::swprintf, so each must match its conversion: %d takes an int and
// %ls a wide-string pointer. The formatted text must fit in 255 characters plus the terminator.
std::wstring format(const wchar_t* pattern, auto... values) {
  wchar_t buffer[256];
  std::swprintf(buffer, std::size(buffer), pattern, values...);
  return buffer;
}

// Lists of choices here put their count first: 1201 holds "13" and the paper types take 1202 to
// 1218; 1321 holds "3" with choices at 1322 to 1324; 1326 holds "4" with 1327 to 1330.
void addGeneral(StringWriter& s) {
  s.add(1100, L"DUT");
  s.run(1126, {L"inch", L"cm", L"Meeteenheid", L"mm"});
  // The count says 13 although 17 paper types follow; the driver reads it as it stands.
  s.run(1201, {L"13", L"Normaal/medium dik/gerecycled", L"Dik 1", L"Dik 2", L"Dik 3", L"Dun papier", L"Glanzend papier",
               L"Gekleurd papier", L"Transparant", L"Etiketten", L"Karton", L"Briefpapier", L"Voorbedrukt papier",
               L"Geperforeerd papier", L"Normaal (66 tot 74 g/m2)", L"Medium dik (75 tot 90 g/m2)",
               L"Dik (91 tot 163 g/m2)", L"Envelop"});
  s.run(1321, {L"3", L"Downloaden als TrueType", L"Downloaden als bitmap", L"Afdrukken als afbeelding"});
  s.run(1326, {L"4", L"Rechts, dan omlaag", L"Omlaag, dan rechts", L"Links, dan omlaag", L"Omlaag, dan links"});
  s.add(1346, L"Dubbelzijdig afdrukken");
  // This run has no count entry: eight texts at 1350 to 1357, the last two being messages rather
  // than choices.
  s.run(1350, {L"Uit", L"Lange zijde", L"Korte zijde", L"Handmatig dubbelzijdig", L"Boekje", L"Boekje (rechts binden)",
               L"Dubbelzijdig afdrukken is niet mogelijk met deze papiersoort.",
               L"Voor een boekje is dubbelzijdig afdrukken nodig."});
  s.add(1368, L"Informatie");
  s.run(1458, {L"6", L"300"});
}

// Paper names sit at 3000 + the Windows paper code.
void addPaperNames(StringWriter& s) {
  struct Paper {
    int code;
    const wchar_t* name;
  };
  // Only the codes listed here get a name; the ids between them are left without a text.
  static constexpr Paper kPapers[] = {
      {1, L"Letter (8,5 x 11 inch)"},
      {3, L"Tabloid (11 x 17 inch)"},
      {5, L"Legal (8,5 x 14 inch)"},
      {6, L"Statement (5,5 x 8,5 inch)"},
      {7, L"Executive (7,25 x 10,5 inch)"},
      {8, L"A3 (297 x 420 mm)"},
      {9, L"A4 (210 x 297 mm)"},
      {11, L"A5 (148 x 210 mm)"},
      {12, L"B4 (JIS) (257 x 364 mm)"},
      {13, L"B5 (JIS) (182 x 257 mm)"},
      {14, L"Folio (8,5 x 13 inch)"},
      {17, L"11 x 17 inch"},
      {20, L"Envelop #10 (4,125 x 9,5 inch)"},
      {27, L"Envelop DL (110 x 220 mm)"},
      {28, L"Envelop C5 (162 x 229 mm)"},
      {31, L"Envelop C6 (114 x 162 mm)"},
      {37, L"Envelop Monarch (3,875 x 7,5 inch)"},
      {43, L"Japanse briefkaart (100 x 148 mm)"},
      {70, L"A6 (105 x 148 mm)"},
      {78, L"A5 gedraaid (210 x 148 mm)"},
      {82, L"Dubbele Japanse briefkaart gedraaid (148 x 200 mm)"},
      {88, L"B6 (JIS) (128 x 182 mm)"},
      {93, L"16K (197 x 273 mm)"},
      // The driver's own codes above the standard range.
      {284, L"Aangepaste papierformaten"},
      {285, L"Oficio (8,5 x 13,5 inch)"},
      {286, L"16K (184 x 260 mm)"},
      {287, L"16K (195 x 270 mm)"},
      {288, L"Envelop C4 (229 x 324 mm)"},
      {289, L"Door gebruiker gedefinieerd"},
  };
  // Id 3000 holds a marker text ahead of the names, not a paper name.
  s.add(3000, L"Range 3001 - 3304 (256 entries) are paper size names");
  // A4, code 9, lands at 3009; the driver's own code 284 lands at 3284.
  for (const Paper& paper : kPapers) s.add(static_cast<UINT>(3000 + paper.code), paper.name);
}

void addAboutAndOptions(StringWriter& s) {
  // These texts are stored as written, with %s left in place for whoever reads them; they never
  // pass through format. The run fills 4002 to 4008.
  s.run(4002, {L"Version %s", L"Orvan Color Printer Driver GUI", L"Copyright (C) Orvan", L"Beta Build",
               L"Orvan Printer Driver Framework %s", L"Orvan Color Printer", L"Alle rechten voorbehouden."});
  s.run(4010, {L"Over", L"Versie-informatie"});
  s.run(4029, {L"Driverversie: %s", L"Orvan is een handelsmerk van Orvan."});

  // Pages per sheet, the choices in order of their ids.
  struct PagesPerSheet {
    UINT id;
    int pages;
  };
  // The ids are not consecutive (4015 to 4018, then 4020 and 4025), which is why each choice is
  // paired with its id instead of using run.
  static constexpr PagesPerSheet kPagesPerSheet[] = {{4015, 1}, {4016, 2}, {4017, 4}, {4018, 6}, {4020, 9}, {4025, 16}};
  for (const auto& [id, pages] : kPagesPerSheet)
    s.add(id, pages == 1 ? std::wstring(L"1 pagina per vel") : format(L"%d pagina's per vel", pages));

  // The count "5" sits at 4031, and the choices take 4032 to 4036.
  s.run(4031, {L"5", L"Autom. ladekeuze", L"Handinvoer", L"Lade 1", L"Lade 2", L"Handinvoer"});
  s.run(4041, {L"1", L"Standaard uitvoer"});
  s.run(4051, {L"1", L"600 dpi"});
  s.run(4061, {L"2", L"Raster", L"Lijn"});
  // Stored literally at 4094 and 4095.
  s.run(4094, {L"IDS_COLLATE_OFF==Dutch", L"IDS_COLLATE_ON==Dutch"});
}

// A built-in watermark: a record of twelve fields, each after a "|", then its
// Dutch display name. The colour and the flags are the same in every record.
void addWatermarks(StringWriter& s) {
  struct Watermark {
    const wchar_t* text;
    const wchar_t* font;
    int points;
    int weight;
    int angle;
    const wchar_t* displayName;
  };
  static constexpr Watermark kWatermarks[] = {
      {L"URGENT", L"Arial", 100, 400, 52, L"DRINGEND"},
      {L"CONFIDENTIAL", L"Times New Roman", 90, 700, 54, L"VERTROUWELIJK"},
      {L"DRAFT", L"Courier New", 200, 400, 45, L"CONCEPT"},
      {L"ORIGINAL", L"Times New Roman", 110, 400, 45, L"ORIGINEEL"},
      {L"COPY", L"Arial", 220, 400, 45, L"KOPIE"},
  };
  // 10128 is the no-watermark choice and comes before the records.
  s.add(10128, L"Geen");
  // Each watermark takes two ids, its record and then its display name, so the five take 10129 to
  // 10138; that is why the next text sits at 10139.
  UINT id = 10129;
  int number = 1;
  for (const Watermark& w : kWatermarks) {
    // The first record comes out as "|1|1|URGENT|Arial|100|0|400|0|255,192,192|0|0|52": twelve
    // fields, with `number` running from 1 to 5 over the records.
    s.add(id++,
          format(L"|1|%d|%ls|%ls|%d|0|%d|0|255,192,192|0|0|%d", number++, w.text, w.font, w.points, w.weight, w.angle));
    s.add(id++, w.displayName);
  }
  s.add(10139, L"Times New Roman");
}

void addMessages(StringWriter& s) {
  s.run(10052, {L"Instellingen opslaan", L"Instellingen opsl. (*.sav)", L"*.sav", L"Instellingen laden",
                L"Kan het bestand niet opslaan '%s'\n\nToegang is geweigerd.\n",
                L"Kan het bestand niet laden '%s'\n\nToegang is geweigerd.\n",
                L"Het bestand '%s' is geen geldig instellingenbestand.",
                L"Het bestand '%s' bestaat al.\nWilt u het vervangen?"});
  // Fourteen texts at 10104 to 10117.
  s.run(10104,
        {L"<Untitled>", L"Factory Defaults", L"Fout", L"Waarschuwing", L"Voer een getal in van %d tot %d.",
         L"Voer een waarde in van %s tot %s.", L"Het aantal exemplaren moet tussen 1 en 999 liggen.",
         L"De zoomfactor moet tussen 25 en 400 liggen.",
         L"De grootte van het watermerk moet tussen 6 en 300 punten liggen.",
         L"De hoek van het watermerk moet tussen -90 en 90 graden liggen.", L"Voer een naam in.",
         L"Deze naam bestaat al. Voer een andere naam in.", L"Voer 4-8 cijfers in voor Wachtwoord beveiligde afdruk.",
         L"Voer een gebruikersnaam in van ten hoogste 16 tekens."});
  // The custom size's ranges: width and height in inches, then in millimetres.
  s.run(10144, {L"[3,87 .. 12,00]", L"[5,83 .. 18,00]", L"[98,3 .. 304,8]", L"[148,0 .. 457,2]"});
  // A lone id, between the custom size's ranges at 10144 to 10147 and the watermark errors at
  // 10245 to 10249.
  s.add(10172, L"My User Setting");
  s.run(10245, {L"Het aanmaken van het watermerk is mislukt.", L"Het wijzigen van het watermerk is mislukt.",
                L"Het verwijderen van het watermerk is mislukt.", L"Watermerk aan", L"Watermerk uit"});
}

void addLabels(StringWriter& s) {
  s.run(11002, {L"Eigenschappen", L"OK", L"Toepassen", L"Help", L"Standaardwaarden", L"Info..."});
  s.add(11009, L"Sluiten");
  s.run(11011, {L"Ja", L"Nee"});
  // Eighteen labels at 11016 to 11033, so "Annul." falls on 11029.
  s.run(11016,
        {L"Afdrukstand", L"Staand", L"Liggend", L"180 graden draaien", L"Exemplaren", L"Sorteren", L"Paginavolgorde",
         L"Pagina's per vel", L"Paginaranden afdrukken", L"Dubbelzijdig afdrukken", L"Bindpositie", L"Boekje",
         L"Voorbeeld", L"Annul.", L"Favorieten", L"Opslaan...", L"Laden...", L"Verwijderen"});
  s.run(11035, {L"Papierformaat", L"Uitvoerformaat", L"Papierbron"});
  s.run(11061, {L"Setup", L"Geavanceerd", L"Kwaliteit"});
  s.run(11071, {L"Papiersoort", L"Uitvoerlade", L"Zoomen", L"Aanpassen aan papierformaat", L"Aangepast formaat...",
                L"Eenheid"});
  s.run(11078, {L"Breedte", L"Hoogte", L"Formaatbereik"});
  s.run(11089,
        {L"Papier", L"Afdrukkwaliteit", L"Resolutie", L"Grafische modus", L"TrueType-lettertypen", L"Kleurmodus"});
  s.run(11097, {L"Kleur", L"Zwart-wit", L"Tonerbesparing", L"Helderheid", L"Contrast", L"Verzadiging", L"Kleurbalans",
                L"Kleuraanpassing"});
  s.run(11110, {L"Watermerk", L"Nieuw", L"Bewerken", L"Verwijderen", L"Tekst", L"Lettertype", L"Grootte", L"Vet",
                L"Cursief", L"Kleur...", L"Hoek", L"Positie", L"Horizontaal", L"Verticaal", L"Centreren",
                L"Alleen eerste pagina", L"Transparant"});
  // Ninety-eight labels at 11140 to 11237. Only 11238 is free before the next run at 11239, so
  // adding more than one entry here would reach ids that run already writes.
  s.run(11140, {L"Taakbeheer",
                L"Beveiligde afdruk",
                L"Wachtwoord",
                L"Gebruikersnaam",
                L"Taaknaam",
                L"Proefafdruk",
                L"Opslaan op printer",
                L"Afdrukken en opslaan",
                L"Gebruikersverificatie",
                L"Afdeling",
                L"Scheidingsvellen",
                L"Voorblad",
                L"Achterblad",
                L"Lade voor voorblad",
                L"Lade voor achterblad",
                L"Blanco pagina's overslaan",
                L"Spiegelen",
                L"Negatief afdrukken",
                L"Randloos",
                L"Marges",
                L"Boven",
                L"Onder",
                L"Links",
                L"Rechts",
                L"Bindmarge",
                L"Afbeelding verschuiven",
                L"Poster",
                L"Posterformaat",
                L"Overlapping",
                L"Snijlijnen afdrukken",
                L"Overlay",
                L"Overlay maken",
                L"Overlay gebruiken",
                L"Overlaybestand",
                L"Bladeren...",
                L"Kop- en voettekst",
                L"Datum",
                L"Tijd",
                L"Paginanummer",
                L"Gebruikersnaam afdrukken",
                L"Lettertypen",
                L"Lettertypevervanging",
                L"Printerlettertypen gebruiken",
                L"Tekst zwart afdrukken",
                L"Lijnen zwart afdrukken",
                L"Fijne lijnen verbeteren",
                L"Randverbetering",
                L"Halftoon",
                L"Automatisch",
                L"Foto",
                L"Tekst",
                L"Grafiek",
                L"Presentatie",
                L"Kleurprofiel",
                L"Grijstinten",
                L"Rood",
                L"Groen",
                L"Blauw",
                L"Cyaan",
                L"Magenta",
                L"Geel",
                L"Zwart",
                L"Gamma",
                L"Scherpte",
                L"Tint",
                L"Afdrukdichtheid",
                L"Lichter",
                L"Donkerder",
                L"Spoolinstellingen",
                L"Taakgegevens",
                L"Status",
                L"Printer",
                L"Poort",
                L"Model",
                L"Geheugen",
                L"Opties",
                L"Lade 2 geïnstalleerd",
                L"Duplexeenheid geïnstalleerd",
                L"Printeropties ophalen",
                L"Bijwerken",
                L"Compatibiliteit",
                L"EMF-spooling",
                L"Gegevens comprimeren",
                L"Taakvolgorde omkeren",
                L"Pagina-afhankelijke instellingen",
                L"Melding na afdrukken",
                L"Foutmelding weergeven",
                L"Geluid bij fout",
                L"Statusmonitor",
                L"Statusmonitor starten",
                L"Printerstatus weergeven",
                L"Display Tavrin automatically",
                L"Tonerniveau weergeven",
                L"Onderhoud",
                L"Reinigen",
                L"Kalibreren",
                L"Registratie aanpassen",
                L"Testpagina afdrukken"});
  s.run(11239, {L"Instellingen", L"Gebruikersinstelling", L"Naam", L"Opmerking", L"Instellingen overschrijven?"});
  s.add(11247, L"Versie");
}

// Why a choice is not available: a setting whose value rules out others, or
// the range a typed number must keep to.
struct Conflict {
  const wchar_t* setting;
  const wchar_t* value;
  std::vector<const wchar_t*> ruledOut;
};

// Each ruled-out choice gets its own id, counted on from `first` across every conflict in the
// list. The first one written becomes "[Dubbelzijdig afdrukken] is niet beschikbaar wanneer
// [Papiersoort] is ingesteld op [Transparant]."
void addConflicts(StringWriter& s, UINT first, const std::vector<Conflict>& conflicts) {
  for (const Conflict& c : conflicts)
    for (const wchar_t* choice : c.ruledOut)
      s.add(first++,
            format(L"[%ls] is niet beschikbaar wanneer [%ls] is ingesteld op [%ls].", choice, c.setting, c.value));
}

std::wstring integerRange(int low, int high, const wchar_t* setting) {
  // The bounds are integers printed with %d, so negative ones keep their sign: -90 gives "van -90
  // tot 90".
  return format(L"Specificeer een geheel getal van %d tot %d voor [%ls].", low, high, setting);
}
// The bounds arrive already written as text, so the decimal comma ("3,87") stays exactly as given
// and no floating-point formatting is involved.
std::wstring decimalRange(const wchar_t* low, const wchar_t* high, const wchar_t* setting) {
  return format(L"Specificeer een waarde van %ls tot %ls voor [%ls].", low, high, setting);
}

void addConstraints(StringWriter& s) {
  // 20000 is a marker text ahead of the constraint messages.
  s.add(20000, L"message begin 20000");
  // The nine conflicts rule out 6, 5, 6, 4, 3, 5, 4, 4 and 2 choices, 39 in all, filling 20001 to
  // 20039. One more choice would take 20040, the first range message.
  addConflicts(s, 20001,
               {
                   {L"Papiersoort",
                    L"Transparant",
                    {L"Dubbelzijdig afdrukken", L"Boekje", L"Lade 2", L"Tonerbesparing", L"Poster", L"Overlay"}},
                   {L"Papiersoort",
                    L"Etiketten",
                    {L"Dubbelzijdig afdrukken", L"Boekje", L"Lade 2", L"Pagina's per vel", L"Scheidingsvellen"}},
                   {L"Papiersoort",
                    L"Envelop",
                    {L"Dubbelzijdig afdrukken", L"Boekje", L"Lade 1", L"Lade 2", L"Poster", L"Voorblad"}},
                   {L"Papiersoort", L"Karton", {L"Dubbelzijdig afdrukken", L"Boekje", L"Lade 2", L"Achterblad"}},
                   {L"Papiersoort", L"Dik 3", {L"Dubbelzijdig afdrukken", L"Boekje", L"Lade 2"}},
                   {L"Papierformaat",
                    L"A6 (105 x 148 mm)",
                    {L"Dubbelzijdig afdrukken", L"Boekje", L"Lade 2", L"Poster", L"Papiersoort"}},
                   {L"Papierformaat",
                    L"Aangepaste papierformaten",
                    {L"Dubbelzijdig afdrukken", L"Boekje", L"Aanpassen aan papierformaat", L"Poster"}},
                   {L"Papierbron", L"Handinvoer", {L"Voorblad", L"Achterblad", L"Scheidingsvellen", L"Bindmarge"}},
                   {L"Kleurmodus", L"Zwart-wit", {L"Kleurbalans", L"Kleuraanpassing"}},
               });
  // Ten range messages at 20040 to 20049: inches first, then millimetres, for width and height.
  s.run(20040, {integerRange(1, 999, L"Exemplaren"), integerRange(6, 300, L"Grootte"), integerRange(-90, 90, L"Hoek"),
                integerRange(25, 400, L"Zoom"), decimalRange(L"3,87", L"12,00", L"Breedte"),
                decimalRange(L"5,83", L"18,00", L"Hoogte"), decimalRange(L"98,3", L"304,8", L"Breedte"),
                decimalRange(L"148,0", L"457,2", L"Hoogte"), integerRange(-50, 50, L"Horizontaal"),
                integerRange(-50, 50, L"Verticaal")});
  // These rule out 4, 4, 3, 2 and 1 choices, filling 20050 to 20063, with 20064 to 20068 left
  // unused before the next block.
  addConflicts(s, 20050,
               {
                   {L"Boekje", L"Aan", {L"Pagina's per vel", L"Poster", L"Paginavolgorde", L"Sorteren"}},
                   {L"Poster", L"Aan", {L"Pagina's per vel", L"Boekje", L"Dubbelzijdig afdrukken", L"Watermerk"}},
                   {L"Beveiligde afdruk", L"Aan", {L"Proefafdruk", L"Opslaan op printer", L"Afdrukken en opslaan"}},
                   {L"Afdrukken als afbeelding", L"Aan", {L"Printerlettertypen gebruiken", L"Lettertypevervanging"}},
                   {L"Resolutie", L"600 dpi", {L"Halftoon"}},
               });
  // These rule out 3, 2, 1, 2, 3 and 5 choices, 16 in all, filling 20069 to 20084.
  addConflicts(s, 20069,
               {
                   {L"Tonerbesparing", L"Aan", {L"Afdrukdichtheid", L"Randverbetering", L"Fijne lijnen verbeteren"}},
                   {L"Grafische modus", L"Raster", {L"Fijne lijnen verbeteren", L"Lijnen zwart afdrukken"}},
                   {L"Uitvoerlade", L"Standaard uitvoer", {L"Taakvolgorde omkeren"}},
                   {L"Duplexeenheid geïnstalleerd", L"Uit", {L"Dubbelzijdig afdrukken", L"Boekje"}},
                   {L"Lade 2 geïnstalleerd", L"Uit", {L"Lade 2", L"Lade voor voorblad", L"Lade voor achterblad"}},
                   {L"Kleurmodus", L"Zwart-wit", {L"Kleurprofiel", L"Verzadiging", L"Tint", L"Cyaan", L"Magenta"}},
               });
}

}  // namespace

// The helpers' id ranges do not overlap, so the order of these calls decides no text. The writer
// exists only for the length of this call.
void addStrings(platform::res::ResourceTable& table) {
  StringWriter s(table);
  addGeneral(s);
  addPaperNames(s);
  addAboutAndOptions(s);
  addWatermarks(s);
  addMessages(s);
  addLabels(s);
  addConstraints(s);
}

}  // namespace pommel

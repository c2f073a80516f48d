/*
 * Keeps the window's wording in a constant table with one row per language and finds a row by its
 * language code.
 */
#include "window/WindowTexts.h"

namespace holmvik::gtk {
namespace {

// Rows are filled by position, so their strings must follow the field order of WindowTexts.
// English has to stay first, because the lookup falls back to row 0.
constexpr WindowTexts kTexts[] = {
    {"en", "Main Menu", "About Holmvik", "Downloads", "Open", "Show in Folder", "Copy Path",
     "Path copied", "No file manager could show the file. It is in %@", "Downloading…", "Saved",
     "Failed", "Proprietary software. All rights reserved."},
    {"de", "Hauptmenü", "Über Holmvik", "Downloads", "Öffnen", "Im Ordner anzeigen",
     "Pfad kopieren", "Pfad kopiert",
     "Keine Dateiverwaltung konnte die Datei zeigen. Sie liegt in %@", "Wird geladen…",
     "Gespeichert", "Fehlgeschlagen", "Proprietäre Software. Alle Rechte vorbehalten."},
    {"fr", "Menu principal", "À propos de Holmvik", "Téléchargements", "Ouvrir",
     "Afficher dans le dossier", "Copier le chemin", "Chemin copié",
     "Aucun gestionnaire de fichiers n’a pu afficher le fichier. Il se trouve dans %@",
     "Téléchargement…", "Enregistré", "Échec", "Logiciel propriétaire. Tous droits réservés."},
    {"ar", "القائمة الرئيسية", "حول Holmvik", "التنزيلات", "فتح", "إظهار في المجلد", "نسخ المسار",
     "تم نسخ المسار", "تعذّر على مدير الملفات إظهار الملف. إنه في %@", "جارٍ التنزيل…", "تم الحفظ",
     "فشل", "برمجيات احتكارية. جميع الحقوق محفوظة."},
};

}  // namespace

// The code must match exactly: "de" finds German, while "de-AT" or an empty string gets English.
// The reference points into the static table and stays valid for the whole run.
const WindowTexts& windowTexts(const std::string& language) {
  for (const auto& texts : kTexts) {
    if (language == texts.language) return texts;
  }
  return kTexts[0];
}

}  // namespace holmvik::gtk

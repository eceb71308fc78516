<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>Hollowfern</name>
    <message id="IDS_OK">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="IDS_CANCEL">
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message id="IDS_LOCK">
        <source>Lock</source>
        <translation>Sperren</translation>
    </message>
    <message id="IDS_IMPORT_MEIDA">
        <source>Import</source>
        <translation>Importieren</translation>
    </message>
    <message id="IDS_MENU_FILE">
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message id="IDS_MENU_EDIT">
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message id="IDS_MENU_VIEW">
        <source>View</source>
        <translation>Ansicht</translation>
    </message>
    <message id="IDS_MENU_WINDOW">
        <source>Window</source>
        <translation>Fenster</translation>
    </message>
    <message id="IDS_MENU_HELP">
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message id="IDS_MENU_ABOUT">
        <source>About %1</source>
        <translation>Über %1</translation>
    </message>
    <message id="IDS_MENU_HIDE">
        <source>Hide %1</source>
        <translation>%1 ausblenden</translation>
    </message>
    <message id="IDS_MENU_QUIT">
        <source>Quit %1</source>
        <translation>%1 beenden</translation>
    </message>
    <message id="IDS_MENU_HIDEOTHERS">
        <source>Hide Others</source>
        <translation>Andere ausblenden</translation>
    </message>
    <message id="IDS_MENU_SHOWALL">
        <source>Show All</source>
        <translation>Alle einblenden</translation>
    </message>
    <message id="IDS_ADD_PHOTOS">
        <source>Import Photos…</source>
        <translation>Fotos importieren …</translation>
    </message>
    <message id="IDS_MENU_ACTUALSIZE">
        <source>Actual Size</source>
        <translation>Originalgröße</translation>
    </message>
    <message id="IDS_MENU_FITIN">
        <source>Zoom to Fit</source>
        <translation>In Fenster einpassen</translation>
    </message>
    <message id="IDS_MENU_ZOOMIN">
        <source>Zoom In</source>
        <translation>Vergrößern</translation>
    </message>
    <message id="IDS_MENU_ZOOMOUT">
        <source>Zoom Out</source>
        <translation>Verkleinern</translation>
    </message>
    <message id="IDS_MENU_ROTATE_LEFT">
        <source>Rotate Left</source>
        <translation>Nach links drehen</translation>
    </message>
    <message id="IDS_MENU_ROTATE_RIGHT">
        <source>Rotate Right</source>
        <translation>Nach rechts drehen</translation>
    </message>
    <message id="IDS_MENU_Minimize">
        <source>Minimize</source>
        <translation>Minimieren</translation>
    </message>
    <message id="IDS_MENU_Zoom">
        <source>Zoom</source>
        <translation>Zoomen</translation>
    </message>
    <message id="IDS_MENU_BringAlltoFront">
        <source>Bring All to Front</source>
        <translation>Alle nach vorne bringen</translation>
    </message>
    <message id="IDS_MENU_ONLINE_HELP">
        <source>Hollowfern Online Help</source>
        <translation>Hollowfern-Onlinehilfe</translation>
    </message>
    <message id="IDS_MENU_CCS">
        <source>Contact Support</source>
        <translation>Support kontaktieren</translation>
    </message>
    <message id="IDS_MENU_FAQ">
        <source>Frequently Asked Questions</source>
        <translation>Häufig gestellte Fragen</translation>
    </message>
    <message id="IDS_AC_DONTSHOWAGAIN">
        <source>Don't show this again</source>
        <translation>Nicht mehr anzeigen</translation>
    </message>
    <message id="IDS_AC_Close">
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message id="IDS_GUIDE_OFFLINE">
        <source>The full guide could not be loaded; here is the short version.</source>
        <translation>Die ausführliche Anleitung konnte nicht geladen werden; hier ist die Kurzfassung.</translation>
    </message>
    <message id="IDS_GUIDE_OFFLINE_TITLE">
        <source>Getting started</source>
        <translation>Erste Schritte</translation>
    </message>
    <message id="IDS_GUIDE_OFFLINE_VAULT">
        <source>Your photos are kept in a vault on this computer. Everything in it is enciphered, and only your password opens it.</source>
        <translation>Ihre Fotos liegen in einem Tresor auf diesem Computer. Alles darin ist verschlüsselt, und nur Ihr Passwort öffnet ihn.</translation>
    </message>
    <message id="IDS_GUIDE_OFFLINE_IMPORT">
        <source>To add photos, click Import or choose File › Import Photos… (Ctrl+Shift+I). The vault keeps its own enciphered copies; afterwards you may delete the originals.</source>
        <translation>Um Fotos hinzuzufügen, klicken Sie auf „Importieren“ oder wählen Sie „Datei › Fotos importieren …“ (Strg+Umschalt+I). Der Tresor bewahrt eigene, verschlüsselte Kopien auf; die Originale können Sie danach löschen.</translation>
    </message>
    <message id="IDS_GUIDE_OFFLINE_LOCK">
        <source>To lock the vault, click Lock or choose File › Lock (Ctrl+L). It also locks by itself as set in Preferences › Security; your password opens it again.</source>
        <translation>Um den Tresor zu sperren, klicken Sie auf „Sperren“ oder wählen Sie „Datei › Sperren“ (Strg+L). Er sperrt sich auch von selbst, wie unter „Einstellungen › Sicherheit“ eingestellt; Ihr Passwort öffnet ihn wieder.</translation>
    </message>
    <message id="IDS_UNLOCK">
        <source>Unlock</source>
        <translation>Entsperren</translation>
    </message>
    <message id="IDS_PASSWORD_1">
        <source>Password:</source>
        <translation>Passwort:</translation>
    </message>
    <message id="IDS_LOCKUP">
        <source>Hollowfern is locked. Enter your password to open your vault.</source>
        <translation>Hollowfern ist gesperrt. Geben Sie Ihr Passwort ein, um Ihren Tresor zu öffnen.</translation>
    </message>
    <message id="IDS_INPUT_PASSWORD">
        <source>Enter your password to continue.</source>
        <translation>Geben Sie Ihr Passwort ein, um fortzufahren.</translation>
    </message>
    <message id="IDS_SHOW_PASSWORD">
        <source>Show password</source>
        <translation>Passwort anzeigen</translation>
    </message>
    <message id="IDS_PASSWORD_INCORRECT">
        <source>The password is incorrect.</source>
        <translation>Das Passwort ist falsch.</translation>
    </message>
    <message id="IDS_WELCOME">
        <source>Welcome to %2, %1</source>
        <translation>Willkommen bei %2, %1</translation>
    </message>
    <message id="IDS_WIZARD_TIPS">
        <source>Choose a password to protect your photos. Hollowfern asks for it every time it starts and whenever it is locked. Keep it safe: without it you cannot open your vault.</source>
        <translation>Wählen Sie ein Passwort, das Ihre Fotos schützt. Hollowfern fragt bei jedem Start und nach jeder Sperre danach. Bewahren Sie es sicher auf: Ohne das Passwort können Sie Ihren Tresor nicht öffnen.</translation>
    </message>
    <message id="IDS_PASSWORD_2">
        <source>Password:</source>
        <translation>Passwort:</translation>
    </message>
    <message id="IDS_PASSWORD_CONFIRM">
        <source>Confirm password:</source>
        <translation>Passwort bestätigen:</translation>
    </message>
    <message id="IDS_PASSWORD_NOTMATCH">
        <source>The passwords do not match.</source>
        <translation>Die Passwörter stimmen nicht überein.</translation>
    </message>
    <message id="IDS_PASSWORD_LENGTH">
        <source>The password must be at least 6 characters long.</source>
        <translation>Das Passwort muss mindestens 6 Zeichen lang sein.</translation>
    </message>
    <message id="IDS_PASSWORD_STRENGTH_SECONDS">
        <source>Very weak: can be guessed in seconds by someone with a copy of your disk.</source>
        <translation>Sehr schwach: Wer eine Kopie Ihrer Festplatte hat, errät es in Sekunden.</translation>
    </message>
    <message id="IDS_PASSWORD_STRENGTH_MINUTES">
        <source>Very weak: can be guessed in minutes by someone with a copy of your disk.</source>
        <translation>Sehr schwach: Wer eine Kopie Ihrer Festplatte hat, errät es in Minuten.</translation>
    </message>
    <message id="IDS_PASSWORD_STRENGTH_HOURS">
        <source>Weak: can be guessed in hours by someone with a copy of your disk.</source>
        <translation>Schwach: Wer eine Kopie Ihrer Festplatte hat, errät es in Stunden.</translation>
    </message>
    <message id="IDS_PASSWORD_STRENGTH_DAYS">
        <source>Weak: can be guessed in days by someone with a copy of your disk.</source>
        <translation>Schwach: Wer eine Kopie Ihrer Festplatte hat, errät es in Tagen.</translation>
    </message>
    <message id="IDS_PASSWORD_STRENGTH_MONTHS">
        <source>Fair: can be guessed in months by someone with a copy of your disk.</source>
        <translation>Mittel: Wer eine Kopie Ihrer Festplatte hat, errät es in Monaten.</translation>
    </message>
    <message id="IDS_PASSWORD_STRENGTH_YEARS">
        <source>Strong: guessing it would take someone with a copy of your disk years.</source>
        <translation>Stark: Wer eine Kopie Ihrer Festplatte hat, bräuchte Jahre, um es zu erraten.</translation>
    </message>
    <message id="IDS_PASSWORD_STRENGTH_CENTURIES">
        <source>Very strong: guessing it would take someone with a copy of your disk centuries.</source>
        <translation>Sehr stark: Wer eine Kopie Ihrer Festplatte hat, bräuchte Jahrhunderte, um es zu erraten.</translation>
    </message>
    <message id="IDS_FINISH">
        <source>Finish</source>
        <translation>Fertigstellen</translation>
    </message>
    <message id="IDS_OLD_PASSWORD">
        <source>Current password:</source>
        <translation>Aktuelles Passwort:</translation>
    </message>
    <message id="IDS_NEW_PASSWORD">
        <source>New password:</source>
        <translation>Neues Passwort:</translation>
    </message>
    <message id="IDS_VERIFY">
        <source>Confirm new password:</source>
        <translation>Neues Passwort bestätigen:</translation>
    </message>
    <message id="IDS_PASSWORD_LENGTH_1">
        <source>The new password is too short. Use at least 6 characters.</source>
        <translation>Das neue Passwort ist zu kurz. Verwenden Sie mindestens 6 Zeichen.</translation>
    </message>
    <message id="IDS_CHANGE_PASSWORD_1">
        <source>Change</source>
        <translation>Ändern</translation>
    </message>
    <message id="IDS_PASSWORD_RESET">
        <source>Your password has been changed.</source>
        <translation>Ihr Passwort wurde geändert.</translation>
    </message>
    <message id="IDS_LOADING">
        <source>Loading…</source>
        <translation>Wird geladen …</translation>
    </message>
    <message id="IDS_PROCESSING">
        <source>Processing…</source>
        <translation>Wird verarbeitet …</translation>
    </message>
    <message id="IDS_STOP">
        <source>Stop</source>
        <translation>Stoppen</translation>
    </message>
    <message id="IDS_IMPORT_PROGRESS" numerus="yes">
        <source>%L1 of %Ln photo(s)</source>
        <translation>
            <numerusform>%L1 von %Ln Foto</numerusform>
            <numerusform>%L1 von %Ln Fotos</numerusform>
        </translation>
    </message>
    <message id="IDS_SEALING_PROGRESS" numerus="yes">
        <source>Sealing photos: %1 of %n</source>
        <translation>
            <numerusform>Fotos werden versiegelt: %1 von %n</numerusform>
            <numerusform>Fotos werden versiegelt: %1 von %n</numerusform>
        </translation>
    </message>
    <message id="IDS_SEALING_PAUSE">
        <source>Pause</source>
        <translation>Anhalten</translation>
    </message>
    <message id="IDS_SEALING_RESUME">
        <source>Resume</source>
        <translation>Fortsetzen</translation>
    </message>
    <message id="IDS_IMPORT_STOP_QUESTION">
        <source>Stop importing?</source>
        <translation>Import stoppen?</translation>
    </message>
    <message id="IDS_IMPORT_STOP_INFORM">
        <source>The photos imported so far stay in the vault. The others are not imported.</source>
        <translation>Die bisher importierten Fotos bleiben im Tresor. Die übrigen werden nicht importiert.</translation>
    </message>
    <message id="IDS_IMPORT_CONTINUE">
        <source>Continue Importing</source>
        <translation>Weiter importieren</translation>
    </message>
    <message id="IDS_MENU_CHECK_VAULT">
        <source>Check Vault…</source>
        <translation>Tresor prüfen …</translation>
    </message>
    <message id="IDS_MENU_BACK_UP_VAULT">
        <source>Back Up Vault…</source>
        <translation>Tresor sichern …</translation>
    </message>
    <message id="IDS_BACKUP_PANEL_TITLE">
        <source>Choose a Folder for the Backup</source>
        <translation>Ordner für die Sicherung wählen</translation>
    </message>
    <message id="IDS_CHECK_PROGRESS">
        <source>Checking the vault…</source>
        <translation>Der Tresor wird geprüft …</translation>
    </message>
    <message id="IDS_CHECK_REPAIRING">
        <source>Repairing the vault…</source>
        <translation>Der Tresor wird repariert …</translation>
    </message>
    <message id="IDS_CHECK_PROGRESS_COUNT">
        <source>%1 of %2</source>
        <translation>%1 von %2</translation>
    </message>
    <message id="IDS_CHECK_REPORT_WINDOW_TITLE">
        <source>Vault Check</source>
        <translation>Tresorprüfung</translation>
    </message>
    <message id="IDS_CHECK_COPY">
        <source>Copy Report</source>
        <translation>Bericht kopieren</translation>
    </message>
    <message id="IDS_CHECK_REPAIR">
        <source>Repair</source>
        <translation>Reparieren</translation>
    </message>
    <message id="IDS_CHECK_CLOSE">
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message id="IDS_CHECK_REMOVE">
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message id="IDS_CHECK_KEEP">
        <source>Keep</source>
        <translation>Behalten</translation>
    </message>
    <message id="IDS_CHECK_CONFIRM_REMOVE" numerus="yes">
        <source>%n photo(s) no longer have a readable photo file. Remove them from the library? No file is deleted: damaged photo files and the thumbnails are kept in the folder &quot;damaged-payloads&quot; of the vault folder.</source>
        <translation>
            <numerusform>%n Foto hat keine lesbare Fotodatei mehr. Möchten Sie es aus der Bibliothek entfernen? Es wird keine Datei gelöscht: Beschädigte Fotodateien und die Miniaturen werden im Ordner „damaged-payloads“ des Tresorordners aufbewahrt.</numerusform>
            <numerusform>%n Fotos haben keine lesbare Fotodatei mehr. Möchten Sie sie aus der Bibliothek entfernen? Es wird keine Datei gelöscht: Beschädigte Fotodateien und die Miniaturen werden im Ordner „damaged-payloads“ des Tresorordners aufbewahrt.</numerusform>
        </translation>
    </message>
    <message id="IDS_CHECK_REPAIR_DONE">
        <source>Thumbnails rebuilt: %1. Photos brought back: %2. Photos removed: %3. Album entries removed: %4.</source>
        <translation>Neu erstellte Miniaturen: %1. Zurückgeholte Fotos: %2. Entfernte Fotos: %3. Entfernte Albumeinträge: %4.</translation>
    </message>
    <message id="IDS_CHECK_REPAIR_ALBUM">
        <source>The photos brought back are in the album &quot;%1&quot;.</source>
        <translation>Die zurückgeholten Fotos sind im Album „%1“.</translation>
    </message>
    <message id="IDS_CHECK_REPAIR_STOPPED">
        <source>The repair was stopped; what it did until then stays done.</source>
        <translation>Die Reparatur wurde gestoppt; was bis dahin erledigt war, bleibt erhalten.</translation>
    </message>
    <message id="IDS_CHECK_REPAIR_FAILURES">
        <source>These could not be repaired:</source>
        <translation>Folgendes konnte nicht repariert werden:</translation>
    </message>
    <message id="IDS_CHECK_CANNOT_START">
        <source>The check could not start: %1</source>
        <translation>Die Prüfung konnte nicht beginnen: %1</translation>
    </message>
    <message id="IDS_CHECK_PAYLOAD_MISSING">
        <source>Photo file missing</source>
        <translation>Fotodatei fehlt</translation>
    </message>
    <message id="IDS_CHECK_PAYLOAD_DAMAGED">
        <source>Photo file damaged</source>
        <translation>Fotodatei beschädigt</translation>
    </message>
    <message id="IDS_CHECK_VAULT_KEY_DAMAGED">
        <source>Copy of the vault key (vault.key) missing or damaged</source>
        <translation>Kopie des Tresorschlüssels (vault.key) fehlt oder ist beschädigt</translation>
    </message>
    <message id="IDS_CHECK_KEY_FILE_MISSING">
        <source>Key file missing or damaged</source>
        <translation>Schlüsseldatei fehlt oder ist beschädigt</translation>
    </message>
    <message id="IDS_CHECK_PAYLOAD_UNREADABLE">
        <source>Photo file unreadable</source>
        <translation>Fotodatei nicht lesbar</translation>
    </message>
    <message id="IDS_CHECK_THUMBNAIL_UNREADABLE">
        <source>Thumbnail unreadable</source>
        <translation>Miniatur nicht lesbar</translation>
    </message>
    <message id="IDS_CHECK_PAYLOAD_UNDECODABLE">
        <source>Photo does not decode</source>
        <translation>Foto lässt sich nicht dekodieren</translation>
    </message>
    <message id="IDS_CHECK_THUMBNAIL_MISSING">
        <source>Thumbnail missing</source>
        <translation>Miniatur fehlt</translation>
    </message>
    <message id="IDS_CHECK_THUMBNAIL_DAMAGED">
        <source>Thumbnail damaged</source>
        <translation>Miniatur beschädigt</translation>
    </message>
    <message id="IDS_CHECK_ORPHAN_PAYLOAD">
        <source>Photo file without record</source>
        <translation>Fotodatei ohne Katalogeintrag</translation>
    </message>
    <message id="IDS_CHECK_ORPHAN_THUMBNAIL">
        <source>Thumbnail without photo</source>
        <translation>Miniatur ohne Foto</translation>
    </message>
    <message id="IDS_CHECK_CATALOGUE_DAMAGED">
        <source>Catalogue damaged</source>
        <translation>Katalog beschädigt</translation>
    </message>
    <message id="IDS_CHECK_MEMBERSHIP_PHOTO_MISSING">
        <source>Album entry of a missing photo</source>
        <translation>Albumeintrag eines fehlenden Fotos</translation>
    </message>
    <message id="IDS_CHECK_MEMBERSHIP_ALBUM_MISSING">
        <source>Album entry in a missing album</source>
        <translation>Albumeintrag in einem fehlenden Album</translation>
    </message>
    <message id="IDS_CHECK_ALBUM_ID">
        <source>album %1</source>
        <translation>Album %1</translation>
    </message>
    <message id="IDS_CHECK_REPORT_TITLE">
        <source>Vault check of %1</source>
        <translation>Tresorprüfung vom %1</translation>
    </message>
    <message id="IDS_CHECK_REPORT_COUNTS">
        <source>Photos: %1, albums: %2, photo files: %3, thumbnail files: %4</source>
        <translation>Fotos: %1, Alben: %2, Fotodateien: %3, Miniaturdateien: %4</translation>
    </message>
    <message id="IDS_CHECK_REPORT_STOPPED">
        <source>The check was stopped before its end; what it found until then is listed.</source>
        <translation>Die Prüfung wurde vor ihrem Ende gestoppt; aufgeführt ist, was sie bis dahin gefunden hat.</translation>
    </message>
    <message id="IDS_CHECK_REPORT_SOUND">
        <source>The vault is sound.</source>
        <translation>Der Tresor ist in Ordnung.</translation>
    </message>
    <message id="IDS_CHECK_NO_CATALOGUE">
        <source>No catalogue is open.</source>
        <translation>Es ist kein Katalog geöffnet.</translation>
    </message>
    <message id="IDS_CHECK_RUNNING">
        <source>A check or repair is running already.</source>
        <translation>Es läuft bereits eine Prüfung oder Reparatur.</translation>
    </message>
    <message id="IDS_CHECK_SAVE_FAILED">
        <source>The catalogue could not be saved.</source>
        <translation>Der Katalog konnte nicht gesichert werden.</translation>
    </message>
    <message id="IDS_CHECK_CATALOGUE_UNREADABLE">
        <source>The catalogue could not be read: %1</source>
        <translation>Der Katalog konnte nicht gelesen werden: %1</translation>
    </message>
    <message id="IDS_CHECK_DOES_NOT_DECIPHER">
        <source>does not decipher</source>
        <translation>lässt sich nicht entschlüsseln</translation>
    </message>
    <message id="IDS_CHECK_NOT_AUTHENTIC">
        <source>fails its authentication (damaged or not this photo's file)</source>
        <translation>besteht die Echtheitsprüfung nicht (beschädigt oder nicht die Datei dieses Fotos)</translation>
    </message>
    <message id="IDS_CHECK_OUT_OF_STEP">
        <source>holds another password than the key file</source>
        <translation>enthält ein anderes Passwort als die Schlüsseldatei</translation>
    </message>
    <message id="IDS_CHECK_WRITTEN_AT_UNLOCK">
        <source>written again when the application next opens the vault</source>
        <translation>wird neu geschrieben, wenn das Programm den Tresor das nächste Mal öffnet</translation>
    </message>
    <message id="IDS_CHECK_MISSING">
        <source>missing</source>
        <translation>fehlt</translation>
    </message>
    <message id="IDS_CHECK_NOT_READ">
        <source>could not be read: %1</source>
        <translation>konnte nicht gelesen werden: %1</translation>
    </message>
    <message id="IDS_CHECK_DOES_NOT_DECODE">
        <source>does not decode</source>
        <translation>lässt sich nicht dekodieren</translation>
    </message>
    <message id="IDS_CHECK_WRONG_SIZE">
        <source>%1 bytes instead of %2</source>
        <translation>%1 Byte statt %2</translation>
    </message>
    <message id="IDS_CHECK_THUMBNAIL_NOT_MADE">
        <source>No thumbnail could be made.</source>
        <translation>Es konnte keine Miniatur erstellt werden.</translation>
    </message>
    <message id="IDS_CHECK_RECORD_GONE">
        <source>The photo is no longer in the catalogue.</source>
        <translation>Das Foto ist nicht mehr im Katalog.</translation>
    </message>
    <message id="IDS_CHECK_NOT_IN_VAULT">
        <source>The file is not in the vault's photo folder and was left in place.</source>
        <translation>Die Datei liegt nicht im Fotoordner des Tresors und wurde nicht verändert.</translation>
    </message>
    <message id="IDS_CHECK_ALBUM_FAILED">
        <source>The album &quot;%1&quot; for the photos brought back could not be made: %2</source>
        <translation>Das Album „%1“ für die zurückgeholten Fotos konnte nicht angelegt werden: %2</translation>
    </message>
    <message id="IDS_CLI_DESCRIPTION">
        <source>Keeps your photos in a private vault behind a password.</source>
        <translation>Bewahrt Ihre Fotos in einem privaten Tresor hinter einem Passwort auf.</translation>
    </message>
    <message id="IDS_CLI_CHECK_VAULT">
        <source>Check the vault's photos, thumbnails and catalogue, print a report and exit: 0 when the vault is sound, 1 when problems were found, 2 when it could not be checked.</source>
        <translation>Prüft die Fotos, Miniaturen und den Katalog des Tresors, gibt einen Bericht aus und endet: mit 0, wenn der Tresor in Ordnung ist, mit 1, wenn Probleme gefunden wurden, mit 2, wenn er nicht geprüft werden konnte.</translation>
    </message>
    <message id="IDS_CLI_BACKUP">
        <source>Back the vault up into the folder (an empty one or an earlier backup), verify the backup and exit: 0 when it is done, 1 when it is done with problems, 2 when the vault could not be backed up.</source>
        <translation>Sichert den Tresor in den Ordner (einen leeren oder eine frühere Sicherung), prüft die Sicherung und endet: mit 0, wenn sie fertig ist, mit 1, wenn sie mit Problemen fertig ist, mit 2, wenn der Tresor nicht gesichert werden konnte.</translation>
    </message>
    <message id="IDS_CLI_NO_VAULT_IN_FOLDER">
        <source>There is no vault in “%1”.</source>
        <translation>In „%1“ ist kein Tresor.</translation>
    </message>
    <message id="IDS_CLI_NO_VAULT_KEY">
        <source>“%1” is missing or is not a vault key: this folder cannot be opened with a password.</source>
        <translation>„%1“ fehlt oder ist kein Tresorschlüssel: Dieser Ordner lässt sich nicht mit einem Passwort öffnen.</translation>
    </message>
    <message id="IDS_CLI_ONE_FOLDER">
        <source>Name one vault folder to check.</source>
        <translation>Nennen Sie einen Tresorordner zum Prüfen.</translation>
    </message>
    <message id="IDS_CLI_FILES">
        <source>Photos to import once the vault is unlocked.</source>
        <translation>Fotos, die nach dem Entsperren des Tresors importiert werden.</translation>
    </message>
    <message id="IDS_CLI_NOT_A_FILE">
        <source>Not imported: %1 is not one of your files.</source>
        <translation>Nicht importiert: %1 ist keine Ihrer Dateien.</translation>
    </message>
    <message id="IDS_CLI_NEEDS_DISPLAY">
        <source>Hollowfern needs a graphical session (no DISPLAY or WAYLAND_DISPLAY is set); hollowfern --check-vault works without one.</source>
        <translation>Hollowfern braucht eine grafische Sitzung (weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt); hollowfern --check-vault geht auch ohne.</translation>
    </message>
    <message id="IDS_CLI_PASSWORD_PROMPT">
        <source>Password: </source>
        <translation>Passwort: </translation>
    </message>
    <message id="IDS_CLI_NO_PASSWORD">
        <source>No password was given.</source>
        <translation>Es wurde kein Passwort angegeben.</translation>
    </message>
    <message id="IDS_CLI_NO_VAULT">
        <source>There is no vault to check.</source>
        <translation>Es gibt keinen Tresor zum Prüfen.</translation>
    </message>
    <message id="IDS_CLI_WRONG_PASSWORD">
        <source>The password is wrong.</source>
        <translation>Das Passwort ist falsch.</translation>
    </message>
    <message id="IDS_CLI_KEY_FILE_UNREADABLE">
        <source>The vault's key file could not be read.</source>
        <translation>Die Schlüsseldatei des Tresors konnte nicht gelesen werden.</translation>
    </message>
    <message id="IDS_CLI_RUNNING">
        <source>Hollowfern is running on this vault. Quit it first, or choose Check Vault… in its File menu.</source>
        <translation>Hollowfern läuft bereits mit diesem Tresor. Beenden Sie es zuerst, oder wählen Sie im Menü „Datei“ den Befehl „Tresor prüfen …“.</translation>
    </message>
    <message id="IDS_CLI_CATALOGUE_FAILED">
        <source>The catalogue could not be opened: %1</source>
        <translation>Der Katalog konnte nicht geöffnet werden: %1</translation>
    </message>
    <message id="IDS_CLI_CREATE_RECOVERY_KEY">
        <source>Make a recovery key for the vault (after its password), print it once and exit: 0 when it was made, 2 when it could not be. A new key replaces the earlier one.</source>
        <translation>Einen Wiederherstellungsschlüssel für den Tresor erstellen (nach seinem Passwort), ihn einmal ausgeben und beenden: 0, wenn er erstellt wurde, 2, wenn nicht. Ein neuer Schlüssel ersetzt den früheren.</translation>
    </message>
    <message id="IDS_CLI_RECOVER">
        <source>Open the vault with its recovery key and set a new password (from the terminal, or two lines of standard input), then exit: 0 when the new password is set, 2 on a wrong key or another failure.</source>
        <translation>Den Tresor mit seinem Wiederherstellungsschlüssel öffnen und ein neues Passwort festlegen (im Terminal oder als zwei Zeilen der Standardeingabe), dann beenden: 0, wenn das neue Passwort gilt, 2 bei einem falschen Schlüssel oder einem anderen Fehler.</translation>
    </message>
    <message id="IDS_CLI_RECOVERY_KEY_PROMPT">
        <source>Recovery key: </source>
        <translation>Wiederherstellungsschlüssel: </translation>
    </message>
    <message id="IDS_CLI_NEW_PASSWORD_PROMPT">
        <source>New password: </source>
        <translation>Neues Passwort: </translation>
    </message>
    <message id="IDS_CLI_VERIFY_PASSWORD_PROMPT">
        <source>New password again: </source>
        <translation>Neues Passwort wiederholen: </translation>
    </message>
    <message id="IDS_CLI_NO_RECOVERY_KEY">
        <source>No recovery key was given.</source>
        <translation>Es wurde kein Wiederherstellungsschlüssel angegeben.</translation>
    </message>
    <message id="IDS_CLI_RECOVERY_KEY_REPLACED">
        <source>The earlier recovery key no longer opens the vault.</source>
        <translation>Der frühere Wiederherstellungsschlüssel öffnet den Tresor nicht mehr.</translation>
    </message>
    <message id="IDS_CLI_RECOVERED">
        <source>The new password is set. The recovery key still opens the vault.</source>
        <translation>Das neue Passwort gilt. Der Wiederherstellungsschlüssel öffnet den Tresor weiterhin.</translation>
    </message>
    <message id="IDS_CLI_RUNNING_QUIT">
        <source>Hollowfern is running on this vault. Quit it first.</source>
        <translation>Hollowfern läuft mit diesem Tresor. Beenden Sie es zuerst.</translation>
    </message>
    <message id="IDS_INCLUDE_SUBFOLDERS">
        <source>Include subfolders</source>
        <translation>Unterordner einbeziehen</translation>
    </message>
    <message id="IDS_INCLUDE_SUNFOLDERS_TIPS">
        <source>Photos in all subfolders of the chosen folders will be imported too.</source>
        <translation>Fotos in allen Unterordnern der gewählten Ordner werden ebenfalls importiert.</translation>
    </message>
    <message id="IDS_ALBUM_FOR_EACH_FOLDER">
        <source>Make an album for each folder</source>
        <translation>Für jeden Ordner ein Album anlegen</translation>
    </message>
    <message id="IDS_FINISH_NOTIFICATION">
        <source>%1 photos have been imported into the vault. Do you want to delete the original files from your disk?</source>
        <translation>%1 Fotos wurden in den Tresor importiert. Möchten Sie die Originaldateien von Ihrer Festplatte löschen?</translation>
    </message>
    <message id="IDS_FINISH_NOTIFICATION_1">
        <source>%1 photo has been imported into the vault. Do you want to delete the original file from your disk?</source>
        <translation>%1 Foto wurde in den Tresor importiert. Möchten Sie die Originaldatei von Ihrer Festplatte löschen?</translation>
    </message>
    <message id="IDS_FINISH_NOTIFICATION_2">
        <source>No photos were imported.</source>
        <translation>Es wurden keine Fotos importiert.</translation>
    </message>
    <message id="IDS_IMPORT_NOT_IMPORTED" numerus="yes">
        <source>%n photo(s) could not be imported.</source>
        <translation>
            <numerusform>%n Foto konnte nicht importiert werden.</numerusform>
            <numerusform>%n Fotos konnten nicht importiert werden.</numerusform>
        </translation>
    </message>
    <message id="IDS_IMPORT_FAILED_REASON">
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message id="IDS_IMPORT_FAILED_MORE" numerus="yes">
        <source>%1 and %n more</source>
        <translation>
            <numerusform>%1 und %n weiteres</numerusform>
            <numerusform>%1 und %n weitere</numerusform>
        </translation>
    </message>
    <message id="IDS_IMPORT_NOT_SAVED">
        <source>No photo was stored in the vault: the catalogue could not be saved. The original files are left as they are.</source>
        <translation>Kein Foto wurde im Tresor gespeichert: Der Katalog konnte nicht gesichert werden. Die Originaldateien bleiben, wie sie sind.</translation>
    </message>
    <message id="IDS_IMPORT_NO_CATALOGUE">
        <source>The catalogue could not take the photo.</source>
        <translation>Der Katalog konnte das Foto nicht aufnehmen.</translation>
    </message>
    <message id="IDS_IMPORT_NO_VAULT_FOLDER">
        <source>The vault folder cannot be found.</source>
        <translation>Der Tresorordner wurde nicht gefunden.</translation>
    </message>
    <message id="IDS_OPEN_FILES_OFFER" numerus="yes">
        <source>Import %n photo(s) into the vault?</source>
        <translation>
            <numerusform>%n Foto in den Tresor importieren?</numerusform>
            <numerusform>%n Fotos in den Tresor importieren?</numerusform>
        </translation>
    </message>
    <message id="IDS_OPEN_FILES_OFFER_DETAIL">
        <source>They were opened with Hollowfern. The originals stay where they are until you choose to delete them.</source>
        <translation>Sie wurden mit Hollowfern geöffnet. Die Originale bleiben, wo sie sind, bis Sie sie löschen.</translation>
    </message>
    <message id="IDS_HELP_PAGE_NOT_OPENED">
        <source>The page could not be opened: no web browser is set up. Set up a web browser and try again.</source>
        <translation>Die Seite konnte nicht geöffnet werden: Es ist kein Webbrowser eingerichtet. Richten Sie einen Webbrowser ein und versuchen Sie es erneut.</translation>
    </message>
    <message id="IDS_EXPORT_WRITTEN" numerus="yes">
        <source>%Ln photo(s) exported to “%1”.</source>
        <translation>
            <numerusform>%Ln Foto nach „%1“ exportiert.</numerusform>
            <numerusform>%Ln Fotos nach „%1“ exportiert.</numerusform>
        </translation>
    </message>
    <message id="IDS_EXPORT_RENAMED" numerus="yes">
        <source>A name was taken there, so %n photo(s) got a new name: %1</source>
        <translation>
            <numerusform>Ein Name war dort schon vergeben, deshalb erhielt %n Foto einen neuen Namen: %1</numerusform>
            <numerusform>Namen waren dort schon vergeben, deshalb erhielten %n Fotos neue Namen: %1</numerusform>
        </translation>
    </message>
    <message id="IDS_EXPORT_NONE_WRITTEN">
        <source>No photo could be exported.</source>
        <translation>Es konnte kein Foto exportiert werden.</translation>
    </message>
    <message id="IDS_MAIL_NO_COMPOSER">
        <source>No mail program could be started to send the photos. Install or set up a mail program (for example through xdg-email) and try again.</source>
        <translation>Es konnte kein E-Mail-Programm zum Senden der Fotos gestartet werden. Installieren oder richten Sie ein E-Mail-Programm ein (zum Beispiel über xdg-email) und versuchen Sie es erneut.</translation>
    </message>
    <message id="IDS_EMPTY">
        <source>There are no photos in your vault.</source>
        <translation>Ihr Tresor enthält keine Fotos.</translation>
    </message>
    <message id="IDS_PHOTO">
        <source>photo</source>
        <translation>Foto</translation>
    </message>
    <message id="IDS_PHOTOS">
        <source>photos</source>
        <translation>Fotos</translation>
    </message>
    <message id="IDS_ALBUM">
        <source>album</source>
        <translation>Album</translation>
    </message>
    <message id="IDS_ALBUMS">
        <source>albums</source>
        <translation>Alben</translation>
    </message>
    <message id="IDS_PHOTO_COUNT" numerus="yes">
        <source>%Ln photo(s)</source>
        <translation>
            <numerusform>%Ln Foto</numerusform>
            <numerusform>%Ln Fotos</numerusform>
        </translation>
    </message>
    <message id="IDS_ALBUM_COUNT" numerus="yes">
        <source>%Ln album(s)</source>
        <translation>
            <numerusform>%Ln Album</numerusform>
            <numerusform>%Ln Alben</numerusform>
        </translation>
    </message>
    <message id="IDS_INFORMATION">
        <source>Library Information</source>
        <translation>Informationen zur Mediathek</translation>
    </message>
    <message id="IDS_DELETE">
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message id="IDS_ADD_TO_FAVORITES">
        <source>Add to Favorites</source>
        <translation>Zu Favoriten hinzufügen</translation>
    </message>
    <message id="IDS_MAIL">
        <source>Send by Email</source>
        <translation>Per E-Mail senden</translation>
    </message>
    <message id="IDS_EXPORT">
        <source>Export</source>
        <translation>Exportieren</translation>
    </message>
    <message id="IDS_ACCESSIBLE_THUMBNAIL_SIZE">
        <source>Thumbnail size</source>
        <translation>Miniaturgröße</translation>
    </message>
    <message id="IDS_ACCESSIBLE_PHOTO_GRID">
        <source>Photos</source>
        <translation>Fotos</translation>
    </message>
    <message id="IDS_ACCESSIBLE_SOURCES">
        <source>Library</source>
        <translation>Mediathek</translation>
    </message>
    <message id="IDS_ACCESSIBLE_PHOTO_STRIP">
        <source>All photos of the preview</source>
        <translation>Alle Fotos der Vorschau</translation>
    </message>
    <message id="IDS_ACCESSIBLE_PHOTO">
        <source>Photo</source>
        <translation>Foto</translation>
    </message>
    <message id="IDS_SEARCH">
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message id="IDS_ORDER_BY">
        <source>Sort By</source>
        <translation>Sortieren nach</translation>
    </message>
    <message id="IDS_FILE_NAME">
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message id="IDS_FILE_DATE">
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message id="IDS_FILE_TYPE">
        <source>Type</source>
        <translation>Typ</translation>
    </message>
    <message id="IDS_FILE_SIZE">
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message id="IDS_OPEN">
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message id="IDS_ADD_TO_ALBUM">
        <source>Add to Album</source>
        <translation>Zu Album hinzufügen</translation>
    </message>
    <message id="IDS_REMOVE_FROM_FAVORITES">
        <source>Remove from Favorites</source>
        <translation>Aus Favoriten entfernen</translation>
    </message>
    <message id="IDS_REMOVE_FROM_ALBUM">
        <source>Remove from Album</source>
        <translation>Aus Album entfernen</translation>
    </message>
    <message id="IDS_NEW_ALBUM">
        <source>New Album…</source>
        <translation>Neues Album …</translation>
    </message>
    <message id="IDS_DELETE_PHOTO_MESSAGE">
        <source>Are you sure you want to delete the selected photo from the vault?</source>
        <translation>Möchten Sie das ausgewählte Foto wirklich aus dem Tresor löschen?</translation>
    </message>
    <message id="IDS_DELETE_PHOTOS_MESSAGE">
        <source>Are you sure you want to delete the selected photos from the vault?</source>
        <translation>Möchten Sie die ausgewählten Fotos wirklich aus dem Tresor löschen?</translation>
    </message>
    <message id="IDS_DELETE_PHOTO">
        <source>Delete Photo</source>
        <translation>Foto löschen</translation>
    </message>
    <message id="IDS_DELETE_PHOTOS">
        <source>Delete Photos</source>
        <translation>Fotos löschen</translation>
    </message>
    <message id="IDS_RESTORE">
        <source>Restore</source>
        <translation>Wiederherstellen</translation>
    </message>
    <message id="IDS_DELETE_NOW">
        <source>Delete Now</source>
        <translation>Jetzt löschen</translation>
    </message>
    <message id="IDS_CANNOT_UNDO">
        <source>You cannot undo this action.</source>
        <translation>Dieser Vorgang kann nicht rückgängig gemacht werden.</translation>
    </message>
    <message id="IDS_REMOVE_PHOTO_FROM_FAVORITES_MESSAGE">
        <source>Are you sure you want to remove the selected photo from Favorites?</source>
        <translation>Möchten Sie das ausgewählte Foto wirklich aus den Favoriten entfernen?</translation>
    </message>
    <message id="IDS_REMOVE_PHOTOS_FROM_FAVORITES_MESSAGE">
        <source>Are you sure you want to remove the selected photos from Favorites?</source>
        <translation>Möchten Sie die ausgewählten Fotos wirklich aus den Favoriten entfernen?</translation>
    </message>
    <message id="IDS_REMOVE_PHOTO">
        <source>Remove Photo</source>
        <translation>Foto entfernen</translation>
    </message>
    <message id="IDS_REMOVE_PHOTOS">
        <source>Remove Photos</source>
        <translation>Fotos entfernen</translation>
    </message>
    <message id="IDS_REMOVE_PHOTO_FAVORITES_INFORM">
        <source>The photo itself stays in your vault.</source>
        <translation>Das Foto selbst bleibt in Ihrem Tresor.</translation>
    </message>
    <message id="IDS_REMOVE_PHOTOS_FAVORITES_INFORM">
        <source>The photos themselves stay in your vault.</source>
        <translation>Die Fotos selbst bleiben in Ihrem Tresor.</translation>
    </message>
    <message id="IDS_REMOVE_ALBUM_FROM_LIBRARY_MESSAGE">
        <source>Are you sure you want to remove the selected album?</source>
        <translation>Möchten Sie das ausgewählte Album wirklich entfernen?</translation>
    </message>
    <message id="IDS_REMOVE_ALBUMS_FROM_LIBRARY_MESSAGE">
        <source>Are you sure you want to remove the selected albums?</source>
        <translation>Möchten Sie die ausgewählten Alben wirklich entfernen?</translation>
    </message>
    <message id="IDS_REMOVE_ALBUM">
        <source>Remove Album</source>
        <translation>Album entfernen</translation>
    </message>
    <message id="IDS_REMOVE_ALBUMS">
        <source>Remove Albums</source>
        <translation>Alben entfernen</translation>
    </message>
    <message id="IDS_REMOVE_ALBUM_INFORM">
        <source>The photos themselves stay in your vault.</source>
        <translation>Die Fotos selbst bleiben in Ihrem Tresor.</translation>
    </message>
    <message id="IDS_REMOVE_ALBUMS_INFORM">
        <source>The photos in these albums stay in your vault.</source>
        <translation>Die Fotos in diesen Alben bleiben in Ihrem Tresor.</translation>
    </message>
    <message id="IDS_REMOVE_PHOTO_FROM_ALBUM_MESSAGE">
        <source>Are you sure you want to remove the selected photo from this album?</source>
        <translation>Möchten Sie das ausgewählte Foto wirklich aus diesem Album entfernen?</translation>
    </message>
    <message id="IDS_REMOVE_PHOTOS_FROM_ALBUM_MESSAGE">
        <source>Are you sure you want to remove the selected photos from this album?</source>
        <translation>Möchten Sie die ausgewählten Fotos wirklich aus diesem Album entfernen?</translation>
    </message>
    <message id="IDS_SECRET_PHOTOS">
        <source>All Photos</source>
        <translation>Alle Fotos</translation>
    </message>
    <message id="IDS_FAVORITES">
        <source>Favorites</source>
        <translation>Favoriten</translation>
    </message>
    <message id="IDS_RECENTLY_DELETED">
        <source>Recently Deleted</source>
        <translation>Zuletzt gelöscht</translation>
    </message>
    <message id="IDS_DAYS_LEFT" numerus="yes">
        <source>%n day(s)</source>
        <translation>
            <numerusform>%n Tag</numerusform>
            <numerusform>%n Tage</numerusform>
        </translation>
    </message>
    <message id="IDS_SECRET_ALBUM">
        <source>Albums</source>
        <translation>Alben</translation>
    </message>
    <message id="IDS_ALBUM_NAME">
        <source>Album name:</source>
        <translation>Albumname:</translation>
    </message>
    <message id="IDS_UNTITLED">
        <source>Untitled Album</source>
        <translation>Unbenanntes Album</translation>
    </message>
    <message id="IDS_ALBUM_NO_NAME_MESSAGE">
        <source>Please enter a name for the album.</source>
        <translation>Bitte geben Sie einen Namen für das Album ein.</translation>
    </message>
    <message id="IDS_SAME_ALBUM_NAME_MESSAGE">
        <source>An album with this name already exists. Please choose another name.</source>
        <translation>Es gibt bereits ein Album mit diesem Namen. Bitte wählen Sie einen anderen Namen.</translation>
    </message>
    <message id="IDS_OPEN_FAILED">
        <source>This photo cannot be opened.</source>
        <translation>Dieses Foto kann nicht geöffnet werden.</translation>
    </message>
    <message id="IDS_PHOTO_FILE_DAMAGED">
        <source>This photo is damaged.</source>
        <translation>Dieses Foto ist beschädigt.</translation>
    </message>
    <message id="IDS_PREFERENCES">
        <source>Preferences</source>
        <translation>Einstellungen</translation>
    </message>
    <message id="IDS_ACCOUNT">
        <source>Account</source>
        <translation>Konto</translation>
    </message>
    <message id="IDS_SECURITY">
        <source>Security</source>
        <translation>Sicherheit</translation>
    </message>
    <message id="IDS_GENERAL">
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message id="IDS_CHANGE_PASSWORD">
        <source>Change Password…</source>
        <translation>Passwort ändern …</translation>
    </message>
    <message id="IDS_DATA_PATH">
        <source>Data location:</source>
        <translation>Speicherort der Daten:</translation>
    </message>
    <message id="IDS_STORAGE_TIPS">
        <source>Hollowfern keeps your enciphered photos and their catalogue in this folder. Choose a folder on a fixed local disk.</source>
        <translation>Hollowfern bewahrt Ihre verschlüsselten Fotos und deren Katalog in diesem Ordner auf. Wählen Sie einen Ordner auf einer fest eingebauten, lokalen Festplatte.</translation>
    </message>
    <message id="IDS_REMOVEABLE_MESSAGE">
        <source>This folder is on a removable disk. Choose a folder on a fixed local disk for your vault.</source>
        <translation>Dieser Ordner liegt auf einem Wechseldatenträger. Wählen Sie für Ihren Tresor einen Ordner auf einer fest eingebauten, lokalen Festplatte.</translation>
    </message>
    <message id="IDS_UNSUPPORT_DISK_FORMAT_MESSAGE">
        <source>The file system of this disk is not supported. Choose a folder on another disk for your vault.</source>
        <translation>Das Dateisystem dieses Datenträgers wird nicht unterstützt. Wählen Sie für Ihren Tresor einen Ordner auf einem anderen Datenträger.</translation>
    </message>
    <message id="IDS_LOCK_HIDDEN">
        <source>Lock when Hollowfern is hidden</source>
        <translation>Sperren, wenn Hollowfern ausgeblendet wird</translation>
    </message>
    <message id="IDS_LOCK_MINIMIZED">
        <source>Lock when the window is minimized</source>
        <translation>Sperren, wenn das Fenster minimiert wird</translation>
    </message>
    <message id="IDS_SECURITY_LEVEL">
        <source>Security level:</source>
        <translation>Sicherheitsstufe:</translation>
    </message>
    <message id="IDS_STANDARD">
        <source>Standard</source>
        <translation>Standard</translation>
    </message>
    <message id="IDS_HIGH">
        <source>High</source>
        <translation>Hoch</translation>
    </message>
    <message id="IDS_STANDARD_INTRO">
        <source>Your password is asked for when Hollowfern starts and whenever it is locked.</source>
        <translation>Ihr Passwort wird beim Start von Hollowfern und nach jeder Sperre abgefragt.</translation>
    </message>
    <message id="IDS_HIGH_INTRO">
        <source>Your password is also asked for again before the preferences open and before photos are exported or sent by email.</source>
        <translation>Ihr Passwort wird außerdem erneut abgefragt, bevor sich die Einstellungen öffnen und bevor Fotos exportiert oder per E-Mail gesendet werden.</translation>
    </message>
    <message id="IDS_RESET_MESSAGE">
        <source>Reset Warnings</source>
        <translation>Warnungen zurücksetzen</translation>
    </message>
    <message id="IDS_RESET_INTRO">
        <source>Show again every confirmation message that you chose not to show.</source>
        <translation>Alle Bestätigungsmeldungen wieder anzeigen, die Sie ausgeblendet haben.</translation>
    </message>
    <message id="IDS_SLIDESHOW_SETTINGS">
        <source>Slideshow</source>
        <translation>Diashow</translation>
    </message>
    <message id="IDS_LOOP">
        <source>Repeat slideshow</source>
        <translation>Diashow wiederholen</translation>
    </message>
    <message id="IDS_DURATION">
        <source>Show each photo for:</source>
        <translation>Jedes Foto anzeigen für:</translation>
    </message>
    <message id="IDS_SECOND">
        <source>second</source>
        <translation>Sekunde</translation>
    </message>
    <message id="IDS_SECONDS">
        <source>seconds</source>
        <translation>Sekunden</translation>
    </message>
    <message id="IDS_SLIDESHOW_PREVIOUS">
        <source>Previous photo</source>
        <translation>Vorheriges Foto</translation>
    </message>
    <message id="IDS_SLIDESHOW_NEXT">
        <source>Next photo</source>
        <translation>Nächstes Foto</translation>
    </message>
    <message id="IDS_SLIDESHOW_PAUSE">
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message id="IDS_SLIDESHOW_PLAY">
        <source>Play</source>
        <translation>Abspielen</translation>
    </message>
    <message id="IDS_SLIDESHOW_CLOSE">
        <source>End slideshow</source>
        <translation>Diashow beenden</translation>
    </message>
    <message id="IDS_VAULT_CONFIG_INVALID">
        <source>The vault configuration in %1 is not valid: %2</source>
        <translation>Die Tresor-Konfiguration in %1 ist ungültig: %2</translation>
    </message>
    <message id="IDS_VAULT_CONFIG_TITLE">
        <source>Hollowfern cannot start</source>
        <translation>Hollowfern kann nicht starten</translation>
    </message>
    <message id="IDS_QUIT_ANYWAY">
        <source>Quit anyway</source>
        <translation>Trotzdem beenden</translation>
    </message>
    <message id="IDS_STORE_SAVE_FAILED">
        <source>The catalogue could not be saved.</source>
        <translation>Der Katalog konnte nicht gespeichert werden.</translation>
    </message>
    <message id="IDS_QUIT_SAVE_FAILED_MESSAGE">
        <source>Could not save changes while quitting. Quit anyway?</source>
        <translation>Die Änderungen konnten beim Beenden nicht gespeichert werden. Trotzdem beenden?</translation>
    </message>
    <message id="IDS_QUIT_SAVE_FAILED_INFORM">
        <source>Quitting now will lose any changes you have made since the last successful save.</source>
        <translation>Wenn Sie jetzt beenden, gehen alle Änderungen seit dem letzten erfolgreichen Speichern verloren.</translation>
    </message>
    <message id="IDS_STORE_FOLDER_IS_FILE">
        <source>Expected a folder to store application data, found a file (%1).</source>
        <translation>Zum Speichern der Programmdaten wurde ein Ordner erwartet, aber eine Datei gefunden (%1).</translation>
    </message>
    <message id="IDS_STORE_INIT_FAILED">
        <source>Failed to initialize the store</source>
        <translation>Der Datenspeicher konnte nicht eingerichtet werden</translation>
    </message>
    <message id="IDS_STORE_INIT_FAILED_REASON">
        <source>There was an error building up the data file.</source>
        <translation>Beim Anlegen der Datendatei ist ein Fehler aufgetreten.</translation>
    </message>
    <message id="IDS_EXPORT_ROTATION_NOTE">
        <source>Note: To keep your original file, the rotation operation will be discarded.</source>
        <translation>Hinweis: Damit Ihre Originaldatei unverändert bleibt, wird die Drehung verworfen.</translation>
    </message>
    <message id="IDS_EXPORT_DAMAGED" numerus="yes">
        <source>%n photo(s) are damaged and were not exported:</source>
        <translation>
            <numerusform>%n Foto ist beschädigt und wurde nicht exportiert:</numerusform>
            <numerusform>%n Fotos sind beschädigt und wurden nicht exportiert:</numerusform>
        </translation>
    </message>
    <message id="IDS_VAULT_CONFIG_UNREADABLE">
        <source>the file cannot be read</source>
        <translation>die Datei kann nicht gelesen werden</translation>
    </message>
    <message id="IDS_VAULT_CONFIG_NOT_TEXT">
        <source>%1 is not a single text (put a value that contains a comma in double quotes)</source>
        <translation>%1 ist kein einzelner Text (setzen Sie einen Wert, der ein Komma enthält, in doppelte Anführungszeichen)</translation>
    </message>
    <message id="IDS_VAULT_CONFIG_KEY_FILE_KEY_LENGTH">
        <source>%1 must be at least 32 bytes long (UTF-8)</source>
        <translation>%1 muss mindestens 32 Bytes lang sein (UTF-8)</translation>
    </message>
    <message id="IDS_VAULT_CONFIG_PASSWORD_KEY_LENGTH">
        <source>%1 must be exactly 16, 24 or 32 bytes long (UTF-8)</source>
        <translation>%1 muss genau 16, 24 oder 32 Bytes lang sein (UTF-8)</translation>
    </message>
    <message id="IDS_VAULT_CONFIG_MEDIA_KEY_EMPTY">
        <source>%1 must not be empty</source>
        <translation>%1 darf nicht leer sein</translation>
    </message>
    <message id="IDS_FILE_READ_FAILED">
        <source>%1 could not be read: %2</source>
        <translation>%1 konnte nicht gelesen werden: %2</translation>
    </message>
    <message id="IDS_FILE_WRITE_FAILED">
        <source>%1 could not be written: %2</source>
        <translation>%1 konnte nicht geschrieben werden: %2</translation>
    </message>
    <message id="IDS_MEDIA_CIPHER_FAILED">
        <source>The photo could not be enciphered.</source>
        <translation>Das Foto konnte nicht verschlüsselt werden.</translation>
    </message>
    <message id="IDS_BOOKMARK_NO_FOLDER">
        <source>The folder %1 does not exist.</source>
        <translation>Der Ordner %1 existiert nicht.</translation>
    </message>
    <message id="IDS_FOLDER_CREATE_FAILED">
        <source>The folder %1 could not be created.</source>
        <translation>Der Ordner %1 konnte nicht angelegt werden.</translation>
    </message>
    <message id="IDS_SETTINGS_WRITE_FAILED">
        <source>The settings could not be saved.</source>
        <translation>Die Einstellungen konnten nicht gespeichert werden.</translation>
    </message>
    <message id="IDS_MAIL_PREPARE_FAILED">
        <source>The photos could not be prepared for mail.</source>
        <translation>Die Fotos konnten nicht für die E-Mail vorbereitet werden.</translation>
    </message>
    <message id="IDS_MAIL_DAMAGED" numerus="yes">
        <source>%n photo(s) are damaged and are not attached:</source>
        <translation>
            <numerusform>%n Foto ist beschädigt und wird nicht angehängt:</numerusform>
            <numerusform>%n Fotos sind beschädigt und werden nicht angehängt:</numerusform>
        </translation>
    </message>
    <message id="IDS_MAIL_NO_PRIVATE_FOLDER">
        <source>The photos cannot be prepared for mail: there is no private folder in memory to hold them (XDG_RUNTIME_DIR is not set and /dev/shm is not a memory file system). Deciphered photos are never written to the disk.</source>
        <translation>Die Fotos können nicht für die E-Mail vorbereitet werden: Es gibt keinen privaten Ordner im Arbeitsspeicher, der sie aufnehmen kann (XDG_RUNTIME_DIR ist nicht gesetzt und /dev/shm ist kein Dateisystem im Arbeitsspeicher). Entschlüsselte Fotos werden nie auf die Festplatte geschrieben.</translation>
    </message>
    <message id="IDS_DELETE_PHOTOS_FAILED">
        <source>The photos were not deleted.</source>
        <translation>Die Fotos wurden nicht gelöscht.</translation>
    </message>
    <message id="IDS_DELETE_SOURCES_KEPT">
        <source>The original files were not deleted.</source>
        <translation>Die Originaldateien wurden nicht gelöscht.</translation>
    </message>
    <message id="IDS_DELETE_SOURCES_KEPT_REASON">
        <source>The catalogue could not be saved, so the imported photos are not yet safely recorded in the vault. Your original files are unchanged.</source>
        <translation>Der Katalog konnte nicht gespeichert werden, daher sind die importierten Fotos noch nicht sicher im Tresor verzeichnet. Ihre Originaldateien sind unverändert.</translation>
    </message>
    <message id="IDS_STORE_FOLDER_NOT_CREATED">
        <source>The folder %1 could not be made.</source>
        <translation>Der Ordner %1 konnte nicht angelegt werden.</translation>
    </message>
    <message id="IDS_STORE_FOLDER_NOT_CHECKED">
        <source>The folder %1 could not be checked.</source>
        <translation>Der Ordner %1 konnte nicht geprüft werden.</translation>
    </message>
    <message id="IDS_STORE_CANNOT_OPEN">
        <source>The catalogue %1 could not be opened.</source>
        <translation>Der Katalog %1 konnte nicht geöffnet werden.</translation>
    </message>
    <message id="IDS_DISK_FULL">
        <source>The disk is full.</source>
        <translation>Die Festplatte ist voll.</translation>
    </message>
    <message id="IDS_VAULT_FOLDER_NOT_WRITABLE">
        <source>The vault folder cannot be written.</source>
        <translation>In den Tresorordner kann nicht geschrieben werden.</translation>
    </message>
    <message id="IDS_STORE_DAMAGED">
        <source>The catalogue %1 is damaged or is not a catalogue.</source>
        <translation>Der Katalog %1 ist beschädigt oder kein Katalog.</translation>
    </message>
    <message id="IDS_STORE_INCOMPATIBLE">
        <source>The catalogue %1 was made by a newer version of the application.</source>
        <translation>Der Katalog %1 wurde mit einer neueren Version des Programms erstellt.</translation>
    </message>
    <message id="IDS_STORE_LEFT_UNCHANGED_REASON">
        <source>The file has been left unchanged.</source>
        <translation>Die Datei wurde nicht verändert.</translation>
    </message>
    <message id="IDS_STORE_SAVE_FAILED_REASON">
        <source>The catalogue on disk is unchanged; your changes are still in memory.</source>
        <translation>Der Katalog auf der Festplatte ist unverändert; Ihre Änderungen sind noch im Arbeitsspeicher.</translation>
    </message>
    <message id="IDS_STORE_FETCH_FAILED">
        <source>The catalogue could not be read.</source>
        <translation>Der Katalog konnte nicht gelesen werden.</translation>
    </message>
    <message id="IDS_STORE_RECORD_MISSING">
        <source>The item is no longer in the catalogue.</source>
        <translation>Das Objekt ist nicht mehr im Katalog.</translation>
    </message>
    <message id="IDS_PASSWORD_SAVE_FAILED">
        <source>Your password could not be saved. Check that your home folder can be written and try again.</source>
        <translation>Ihr Passwort konnte nicht gespeichert werden. Prüfen Sie, ob in Ihren persönlichen Ordner geschrieben werden kann, und versuchen Sie es erneut.</translation>
    </message>
    <message id="IDS_MENU_ALBUM">
        <source>Album</source>
        <translation>Album</translation>
    </message>
    <message id="IDS_MENU_SELECT_ALL">
        <source>Select All</source>
        <translation>Alles auswählen</translation>
    </message>
    <message id="IDS_MENU_SLIDESHOW">
        <source>Slideshow</source>
        <translation>Diashow</translation>
    </message>
    <message id="IDS_SINGLE_INSTANCE_FAILED">
        <source>Hollowfern could not make sure it runs only once (%1).</source>
        <translation>Hollowfern konnte nicht sicherstellen, dass es nur einmal läuft (%1).</translation>
    </message>
    <message id="IDS_EMPTY_VAULT_TITLE">
        <source>Your vault is empty</source>
        <translation>Ihr Tresor ist leer</translation>
    </message>
    <message id="IDS_EMPTY_VAULT_DETAIL">
        <source>Drop photos or folders here, or bring them in with Import.</source>
        <translation>Ziehen Sie Fotos oder Ordner hierher oder holen Sie sie mit „Importieren“ herein.</translation>
    </message>
    <message id="IDS_EMPTY_FAVORITES">
        <source>No favorites yet. Select photos in All Photos and choose Add to Favorites.</source>
        <translation>Noch keine Favoriten. Markieren Sie Fotos unter „Alle Fotos“ und wählen Sie „Zu Favoriten hinzufügen“.</translation>
    </message>
    <message id="IDS_EMPTY_ALBUMS">
        <source>No albums yet. Click + beside Albums to make one.</source>
        <translation>Noch keine Alben. Klicken Sie neben „Alben“ auf +, um eines anzulegen.</translation>
    </message>
    <message id="IDS_EMPTY_ALBUM">
        <source>This album is empty. Right-click photos in All Photos and choose Add to Album.</source>
        <translation>Dieses Album ist leer. Klicken Sie in „Alle Fotos“ mit der rechten Maustaste auf Fotos und wählen Sie „Zum Album hinzufügen“.</translation>
    </message>
    <message id="IDS_EMPTY_SEARCH_TITLE">
        <source>No photos match</source>
        <translation>Keine passenden Fotos</translation>
    </message>
    <message id="IDS_EMPTY_SEARCH_DETAIL">
        <source>Nothing here matches “%1”.</source>
        <translation>Nichts hier passt zu „%1“.</translation>
    </message>
    <message id="IDS_IMPORT_BUTTON_TIP">
        <source>Bring photos into the vault</source>
        <translation>Fotos in den Tresor holen</translation>
    </message>
    <message id="IDS_LOCK_BUTTON_TIP">
        <source>Lock the vault now</source>
        <translation>Den Tresor jetzt sperren</translation>
    </message>
    <message id="IDS_KEYBOARD_SHORTCUTS">
        <source>Keyboard Shortcuts</source>
        <translation>Tastenkürzel</translation>
    </message>
    <message id="IDS_KEYS_COMMAND">
        <source>Command</source>
        <translation>Befehl</translation>
    </message>
    <message id="IDS_KEYS_KEY">
        <source>Key</source>
        <translation>Taste</translation>
    </message>
    <message id="IDS_KEYS_GRID_MOVE">
        <source>Move in the grid</source>
        <translation>Im Raster bewegen</translation>
    </message>
    <message id="IDS_KEYS_GRID_MOVE_KEYS">
        <source>Arrows, Home, End, Page Up, Page Down</source>
        <translation>Pfeiltasten, Pos1, Ende, Bild auf, Bild ab</translation>
    </message>
    <message id="IDS_KEYS_GRID_EXTEND">
        <source>Extend the selection</source>
        <translation>Auswahl erweitern</translation>
    </message>
    <message id="IDS_KEYS_GRID_EXTEND_KEYS">
        <source>Shift with a move; Ctrl+A selects all</source>
        <translation>Umschalt mit einer Bewegung; Strg+A wählt alles</translation>
    </message>
    <message id="IDS_KEYS_GRID_OPEN">
        <source>Open the selected photo</source>
        <translation>Ausgewähltes Foto öffnen</translation>
    </message>
    <message id="IDS_KEYS_GRID_OPEN_KEYS">
        <source>Return, Enter, Space</source>
        <translation>Eingabe, Enter, Leertaste</translation>
    </message>
    <message id="IDS_KEYS_GRID_DELETE">
        <source>Delete the selected photos</source>
        <translation>Ausgewählte Fotos löschen</translation>
    </message>
    <message id="IDS_KEYS_GRID_DELETE_KEYS">
        <source>Delete, Backspace</source>
        <translation>Entf, Rücktaste</translation>
    </message>
    <message id="IDS_KEYS_PREVIEW_STEP">
        <source>Next and previous photo</source>
        <translation>Nächstes und vorheriges Foto</translation>
    </message>
    <message id="IDS_KEYS_PREVIEW_STEP_KEYS">
        <source>Right, Left, Space, Shift+Space</source>
        <translation>Rechts, Links, Leertaste, Umschalt+Leertaste</translation>
    </message>
    <message id="IDS_KEYS_PREVIEW_BACK">
        <source>Back to the library</source>
        <translation>Zurück zur Bibliothek</translation>
    </message>
    <message id="IDS_KEYS_PREVIEW_BACK_KEYS">
        <source>Escape</source>
        <translation>Esc</translation>
    </message>
    <message id="IDS_BACK">
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
    <message id="IDS_PREVIOUS_PHOTO">
        <source>Previous Photo</source>
        <translation>Vorheriges Foto</translation>
    </message>
    <message id="IDS_NEXT_PHOTO">
        <source>Next Photo</source>
        <translation>Nächstes Foto</translation>
    </message>
    <message id="IDS_FILE_NOT_REGULAR">
        <source>Not a regular file</source>
        <translation>Keine gewöhnliche Datei</translation>
    </message>
    <message id="IDS_KEY_FILE_DAMAGED_KEPT">
        <source>The key file that holds your password was damaged and could not be read. It has been kept, unchanged, as “%1”, and you can set a password again now.</source>
        <translation>Die Schlüsseldatei mit Ihrem Passwort war beschädigt und konnte nicht gelesen werden. Sie wurde unverändert als „%1“ aufbewahrt, und Sie können jetzt erneut ein Passwort festlegen.</translation>
    </message>
    <message id="IDS_KEY_FILE_DAMAGED_NOT_KEPT">
        <source>The key file that holds your password is damaged and could not be moved aside, so it was left as it is and no new password can be set.</source>
        <translation>Die Schlüsseldatei mit Ihrem Passwort ist beschädigt und konnte nicht beiseitegelegt werden. Sie bleibt unverändert, und es kann kein neues Passwort festgelegt werden.</translation>
    </message>
    <message id="IDS_SLEEP_INHIBIT_REASON">
        <source>Hollowfern locks its vault before the computer sleeps.</source>
        <translation>Hollowfern sperrt seinen Tresor, bevor der Computer in den Ruhezustand geht.</translation>
    </message>
    <message id="IDS_SLIDESHOW_INHIBIT_REASON">
        <source>A Hollowfern slideshow is running.</source>
        <translation>Eine Diashow von Hollowfern läuft.</translation>
    </message>
    <message id="IDS_LOCK_ON_SESSION_LOCK">
        <source>Lock when the screen locks or the computer sleeps</source>
        <translation>Sperren, wenn der Bildschirm gesperrt wird oder der Computer ruht</translation>
    </message>
    <message id="IDS_LOCK_WHEN_IDLE">
        <source>Lock after no use for:</source>
        <translation>Sperren nach Nichtbenutzung von:</translation>
    </message>
    <message id="IDS_LOCK_IDLE_NEVER">
        <source>Never</source>
        <translation>Nie</translation>
    </message>
    <message id="IDS_LOCK_IDLE_ONE_MINUTE">
        <source>1 minute</source>
        <translation>1 Minute</translation>
    </message>
    <message id="IDS_LOCK_IDLE_MINUTES">
        <source>%1 minutes</source>
        <translation>%1 Minuten</translation>
    </message>
    <message id="IDS_HIDE_PHOTOS_WHEN_INACTIVE">
        <source>Hide photos when Hollowfern is not the active window</source>
        <translation>Fotos verbergen, wenn Hollowfern nicht das aktive Fenster ist</translation>
    </message>
    <message id="IDS_KEEP_DELETED_PHOTOS">
        <source>Keep deleted photos for 30 days</source>
        <translation>Gelöschte Fotos 30 Tage lang aufbewahren</translation>
    </message>
    <message id="IDS_CHOOSE_FOLDER">
        <source>Choose…</source>
        <translation>Auswählen…</translation>
    </message>
    <message id="IDS_MOVING_VAULT">
        <source>Moving your vault…</source>
        <translation>Ihr Tresor wird verschoben…</translation>
    </message>
    <message id="IDS_VAULT_MOVE_BUSY">
        <source>Your vault cannot move while photos are being imported, processed or shown in a slideshow. Try again when they are done.</source>
        <translation>Ihr Tresor kann nicht verschoben werden, während Fotos importiert, bearbeitet oder in einer Diashow gezeigt werden. Versuchen Sie es erneut, wenn dies beendet ist.</translation>
    </message>
    <message id="IDS_BACKUP_BUSY">
        <source>A backup is running already.</source>
        <translation>Es läuft bereits eine Sicherung.</translation>
    </message>
    <message id="IDS_BACKUP_VAULT_BUSY">
        <source>The vault cannot be backed up while it is being moved or checked. Try again when that is done.</source>
        <translation>Der Tresor kann nicht gesichert werden, während er verschoben oder geprüft wird. Versuchen Sie es erneut, wenn dies beendet ist.</translation>
    </message>
    <message id="IDS_BACKUP_LOCKED">
        <source>Unlock the vault to back it up.</source>
        <translation>Entsperren Sie den Tresor, um ihn zu sichern.</translation>
    </message>
    <message id="IDS_BACKUP_NO_CATALOGUE">
        <source>No catalogue is open to back up.</source>
        <translation>Es ist kein Katalog zum Sichern geöffnet.</translation>
    </message>
    <message id="IDS_BACKUP_SAVE_FAILED">
        <source>The catalogue could not be saved before the backup: %1</source>
        <translation>Der Katalog konnte vor der Sicherung nicht gespeichert werden: %1</translation>
    </message>
    <message id="IDS_BACKUP_NOT_A_FOLDER">
        <source>“%1” is not a folder.</source>
        <translation>„%1“ ist kein Ordner.</translation>
    </message>
    <message id="IDS_BACKUP_NOT_OWN_FOLDER">
        <source>“%1” is a link or a file where the backup keeps a folder of its own. Remove it, or choose another folder.</source>
        <translation>„%1“ ist ein Verweis oder eine Datei, wo die Sicherung einen eigenen Ordner führt. Entfernen Sie ihn, oder wählen Sie einen anderen Ordner.</translation>
    </message>
    <message id="IDS_BACKUP_OTHER_VAULT">
        <source>“%1” holds the backup of another vault, or its files are damaged. Choose another folder for this vault’s backup.</source>
        <translation>„%1“ enthält die Sicherung eines anderen Tresors, oder ihre Dateien sind beschädigt. Wählen Sie für die Sicherung dieses Tresors einen anderen Ordner.</translation>
    </message>
    <message id="IDS_BACKUP_INSIDE_VAULT">
        <source>A backup cannot be kept in the vault folder, nor in a folder that holds the vault.</source>
        <translation>Eine Sicherung kann weder im Tresorordner noch in einem Ordner liegen, der den Tresor enthält.</translation>
    </message>
    <message id="IDS_BACKUP_FOLDER_NOT_EMPTY">
        <source>“%1” holds other files and no backup. Choose an empty folder or an earlier backup.</source>
        <translation>„%1“ enthält andere Dateien und keine Sicherung. Wählen Sie einen leeren Ordner oder eine frühere Sicherung.</translation>
    </message>
    <message id="IDS_BACKUP_CATALOGUE_IN_USE">
        <source>The backup in “%1” is open in another program. Close it there first.</source>
        <translation>Die Sicherung in „%1“ ist in einem anderen Programm geöffnet. Schließen Sie sie dort zuerst.</translation>
    </message>
    <message id="IDS_BACKUP_CATALOGUE_FAILED">
        <source>The catalogue could not be backed up: %1</source>
        <translation>Der Katalog konnte nicht gesichert werden: %1</translation>
    </message>
    <message id="IDS_BACKUP_OLDER_FILES" numerus="yes">
        <source>%n photo(s) of the vault are still being upgraded to sealed files. Back up once the upgrade is done.</source>
        <translation>
            <numerusform>%n Foto des Tresors wird noch in eine versiegelte Datei umgewandelt. Sichern Sie, sobald das abgeschlossen ist.</numerusform>
            <numerusform>%n Fotos des Tresors werden noch in versiegelte Dateien umgewandelt. Sichern Sie, sobald das abgeschlossen ist.</numerusform>
        </translation>
    </message>
    <message id="IDS_BACKUP_SOURCE_MISSING">
        <source>“%1” is missing from the vault and was not backed up.</source>
        <translation>„%1“ fehlt im Tresor und wurde nicht gesichert.</translation>
    </message>
    <message id="IDS_BACKUP_SOURCE_UNREADABLE">
        <source>“%1” could not be read from the vault: %2</source>
        <translation>„%1“ konnte nicht aus dem Tresor gelesen werden: %2</translation>
    </message>
    <message id="IDS_BACKUP_VERIFY_FAILED">
        <source>“%1” in the backup: %2</source>
        <translation>„%1“ in der Sicherung: %2</translation>
    </message>
    <message id="IDS_BACKUP_KEY_DAMAGED">
        <source>is not the whole key record that was copied</source>
        <translation>ist nicht der vollständige Schlüsseleintrag, der kopiert wurde</translation>
    </message>
    <message id="IDS_BACKUP_REMOVE_FAILED">
        <source>“%1” could not be removed from the backup: %2</source>
        <translation>„%1“ konnte nicht aus der Sicherung entfernt werden: %2</translation>
    </message>
    <message id="IDS_BACKUP_TITLE">
        <source>Backing Up the Vault</source>
        <translation>Tresor wird gesichert</translation>
    </message>
    <message id="IDS_BACKUP_PROGRESS" numerus="yes">
        <source>%L1 of %Ln file(s)</source>
        <translation>
            <numerusform>%L1 von %Ln Datei</numerusform>
            <numerusform>%L1 von %Ln Dateien</numerusform>
        </translation>
    </message>
    <message id="IDS_BACKUP_DONE" numerus="yes">
        <source>The backup holds %Ln photo(s): %L1 files copied, %L2 unchanged, %L3 removed.</source>
        <translation>
            <numerusform>Die Sicherung enthält %Ln Foto: %L1 Dateien kopiert, %L2 unverändert, %L3 entfernt.</numerusform>
            <numerusform>Die Sicherung enthält %Ln Fotos: %L1 Dateien kopiert, %L2 unverändert, %L3 entfernt.</numerusform>
        </translation>
    </message>
    <message id="IDS_BACKUP_DONE_WITH_PROBLEMS">
        <source>The backup is in place, but not all of it is sound:</source>
        <translation>Die Sicherung ist angelegt, aber nicht alles daran ist in Ordnung:</translation>
    </message>
    <message id="IDS_BACKUP_FAILED">
        <source>The vault could not be backed up; the earlier backup is unchanged. %1</source>
        <translation>Der Tresor konnte nicht gesichert werden; die frühere Sicherung ist unverändert. %1</translation>
    </message>
    <message id="IDS_BACKUP_STOPPED">
        <source>The backup was stopped; the earlier backup is unchanged.</source>
        <translation>Die Sicherung wurde angehalten; die frühere Sicherung ist unverändert.</translation>
    </message>
    <message id="IDS_VAULT_MOVE_SAME_FOLDER">
        <source>Your vault is already in this folder.</source>
        <translation>Ihr Tresor befindet sich bereits in diesem Ordner.</translation>
    </message>
    <message id="IDS_VAULT_MOVE_INSIDE_VAULT">
        <source>Your vault cannot move into a folder inside itself. Choose another folder.</source>
        <translation>Ihr Tresor kann nicht in einen Ordner in ihm selbst verschoben werden. Wählen Sie einen anderen Ordner.</translation>
    </message>
    <message id="IDS_VAULT_MOVE_TARGET_HOLDS_VAULT">
        <source>This folder already holds a vault (%1). Choose another folder.</source>
        <translation>Dieser Ordner enthält bereits einen Tresor (%1). Wählen Sie einen anderen Ordner.</translation>
    </message>
    <message id="IDS_VAULT_MOVE_SAVE_FAILED">
        <source>Your vault was not moved: the catalogue could not be saved. %1</source>
        <translation>Ihr Tresor wurde nicht verschoben: Der Katalog konnte nicht gesichert werden. %1</translation>
    </message>
    <message id="IDS_VAULT_MOVE_FAILED">
        <source>Your vault was not moved and stays where it was. %1</source>
        <translation>Ihr Tresor wurde nicht verschoben und bleibt, wo er war. %1</translation>
    </message>
    <message id="IDS_VAULT_MOVE_ITEM_NOT_COPIED">
        <source>%1 is neither a file nor a folder.</source>
        <translation>%1 ist weder eine Datei noch ein Ordner.</translation>
    </message>
    <message id="IDS_VAULT_MOVE_VERIFY_FAILED">
        <source>The copy of %1 differs from the original.</source>
        <translation>Die Kopie von %1 weicht vom Original ab.</translation>
    </message>
    <message id="IDS_VAULT_MOVE_REWRITE_FAILED">
        <source>The catalogue of the copy could not be updated: %1</source>
        <translation>Der Katalog der Kopie konnte nicht aktualisiert werden: %1</translation>
    </message>
    <message id="IDS_VAULT_MOVE_OLD_NOT_REMOVED">
        <source>Your vault has moved, but its old folder %1 could not be removed entirely. You may remove it yourself.</source>
        <translation>Ihr Tresor wurde verschoben, aber sein alter Ordner %1 konnte nicht vollständig entfernt werden. Sie können ihn selbst entfernen.</translation>
    </message>
    <message id="IDS_VAULT_MOVE_STORE_ELSEWHERE">
        <source>Your vault was not moved: its catalogue is not kept in its folder.</source>
        <translation>Ihr Tresor wurde nicht verschoben: Sein Katalog liegt nicht in seinem Ordner.</translation>
    </message>
    <message id="IDS_PHOTO_DAMAGED">
        <source>The photo's data is damaged.</source>
        <translation>Die Daten des Fotos sind beschädigt.</translation>
    </message>
    <message id="IDS_PHOTO_FILE_TOO_LARGE">
        <source>The photo's file is too large to open.</source>
        <translation>Die Datei des Fotos ist zu groß zum Öffnen.</translation>
    </message>
    <message id="IDS_PHOTO_NOT_READABLE">
        <source>The photo could not be read.</source>
        <translation>Das Foto konnte nicht gelesen werden.</translation>
    </message>
    <message id="IDS_PHOTO_OUT_OF_MEMORY">
        <source>There is not enough memory to open the photo.</source>
        <translation>Es ist nicht genug Speicher frei, um das Foto zu öffnen.</translation>
    </message>
    <message id="IDS_PHOTO_TOO_LARGE">
        <source>The photo is too large to open: %1 by %2 pixels.</source>
        <translation>Das Foto ist zu groß zum Öffnen: %1 mal %2 Pixel.</translation>
    </message>
    <message id="IDS_PHOTO_UNDECODABLE">
        <source>The photo could not be decoded: %1</source>
        <translation>Das Foto konnte nicht dekodiert werden: %1</translation>
    </message>
    <message id="IDS_KEY_FILE_NOT_LOADED">
        <source>the key file could not be read, so nothing is written over it</source>
        <translation>die Schlüsseldatei konnte nicht gelesen werden, daher wird nichts darüber geschrieben</translation>
    </message>
    <message id="IDS_KEY_FILE_CIPHER_FAILED">
        <source>the key file could not be enciphered</source>
        <translation>die Schlüsseldatei konnte nicht verschlüsselt werden</translation>
    </message>
    <message id="IDS_KEY_FILE_CHANGED">
        <source>The key file changed while the password was being stored. Try again.</source>
        <translation>Die Schlüsseldatei hat sich geändert, während das Passwort gespeichert wurde. Versuchen Sie es erneut.</translation>
    </message>
    <message id="IDS_VAULT_NOT_UNLOCKED">
        <source>The vault's key is not at hand: unlock the vault first.</source>
        <translation>Der Schlüssel des Tresors liegt nicht vor: Entsperren Sie den Tresor zuerst.</translation>
    </message>
    <message id="IDS_RECOVERY_OLD_VAULT">
        <source>This vault is of the older kind, without a vault key: a recovery key can be made for it once it has been upgraded.</source>
        <translation>Dieser Tresor ist von der älteren Art, ohne Tresorschlüssel: Ein Wiederherstellungsschlüssel lässt sich für ihn erst nach seiner Aktualisierung erstellen.</translation>
    </message>
    <message id="IDS_RECOVERY_RECORD_DAMAGED">
        <source>The vault key in the key file cannot be read, so no recovery key can be made.</source>
        <translation>Der Tresorschlüssel in der Schlüsseldatei ist nicht lesbar, daher lässt sich kein Wiederherstellungsschlüssel erstellen.</translation>
    </message>
    <message id="IDS_RECOVERY_NO_VAULT">
        <source>There is no vault.</source>
        <translation>Es gibt keinen Tresor.</translation>
    </message>
    <message id="IDS_RECOVERY_NONE">
        <source>No recovery key was made for this vault.</source>
        <translation>Für diesen Tresor wurde kein Wiederherstellungsschlüssel erstellt.</translation>
    </message>
    <message id="IDS_VAULT_EXISTS">
        <source>A vault is already in %1. Open it with its password, or start a new vault: the old one is then kept aside.</source>
        <translation>In %1 liegt bereits ein Tresor. Öffnen Sie ihn mit seinem Passwort, oder beginnen Sie einen neuen Tresor: Der alte wird dann beiseitegelegt.</translation>
    </message>
    <message id="IDS_RANDOM_SOURCE_FAILED">
        <source>The system's random source failed, so no key could be made. Nothing was changed.</source>
        <translation>Die Zufallsquelle des Systems hat versagt, daher konnte kein Schlüssel erzeugt werden. Es wurde nichts geändert.</translation>
    </message>
    <message id="IDS_VAULT_KEY_DAMAGED">
        <source>The vault's key file %1 is damaged or cannot be read, so the vault cannot be opened. You can start a new vault: the old one is then kept aside, never deleted.</source>
        <translation>Die Schlüsseldatei %1 des Tresors ist beschädigt oder nicht lesbar, daher kann der Tresor nicht geöffnet werden. Sie können einen neuen Tresor beginnen: Der alte wird dann beiseitegelegt, nie gelöscht.</translation>
    </message>
    <message id="IDS_VAULT_MOVE_ASIDE_FAILED">
        <source>The vault folder %1 could not be renamed to keep it: %2</source>
        <translation>Der Tresorordner %1 konnte nicht umbenannt werden, um ihn aufzubewahren: %2</translation>
    </message>
    <message id="IDS_MEDIA_KEY_MISSING">
        <source>The vault is locked: its photos cannot be read or written until it is unlocked.</source>
        <translation>Der Tresor ist gesperrt: Seine Fotos können erst nach dem Entsperren gelesen oder geschrieben werden.</translation>
    </message>
    <message id="IDS_PASSWORD_NOT_CHANGED">
        <source>The password was not changed, and the old one still opens the vault. %1</source>
        <translation>Das Passwort wurde nicht geändert, das alte öffnet den Tresor weiterhin. %1</translation>
    </message>
    <message id="IDS_CREATE_RECOVERY_KEY">
        <source>Create Recovery Key…</source>
        <translation>Wiederherstellungsschlüssel erstellen …</translation>
    </message>
    <message id="IDS_REMOVE_RECOVERY_KEY">
        <source>Remove Recovery Key</source>
        <translation>Wiederherstellungsschlüssel entfernen</translation>
    </message>
    <message id="IDS_NO_RECOVERY_KEY_WARNING">
        <source>There is no recovery key: if you forget your password, your photos are lost.</source>
        <translation>Es gibt keinen Wiederherstellungsschlüssel: Wenn Sie Ihr Passwort vergessen, sind Ihre Fotos verloren.</translation>
    </message>
    <message id="IDS_RECOVERY_KEY_REPLACE_QUESTION">
        <source>A new recovery key replaces the current one: once it is made, the current key no longer opens the vault.</source>
        <translation>Ein neuer Wiederherstellungsschlüssel ersetzt den jetzigen: Sobald er erstellt ist, öffnet der jetzige Schlüssel den Tresor nicht mehr.</translation>
    </message>
    <message id="IDS_RECOVERY_KEY_REPLACE">
        <source>Create New Key</source>
        <translation>Neuen Schlüssel erstellen</translation>
    </message>
    <message id="IDS_RECOVERY_KEY_REMOVE_QUESTION">
        <source>Remove the recovery key? Without it, a forgotten password loses every photo in the vault.</source>
        <translation>Den Wiederherstellungsschlüssel entfernen? Ohne ihn ist mit einem vergessenen Passwort jedes Foto im Tresor verloren.</translation>
    </message>
    <message id="IDS_RECOVERY_KEY_REMOVE">
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message id="IDS_RECOVERY_KEY_TITLE">
        <source>Your recovery key</source>
        <translation>Ihr Wiederherstellungsschlüssel</translation>
    </message>
    <message id="IDS_RECOVERY_KEY_KEEP">
        <source>Keep this recovery key apart from this computer, on paper or in a password manager: it opens the vault without the password. It is shown only now.</source>
        <translation>Bewahren Sie diesen Wiederherstellungsschlüssel getrennt von diesem Computer auf, auf Papier oder in einem Passwort-Manager: Er öffnet den Tresor ohne das Passwort. Er wird nur jetzt angezeigt.</translation>
    </message>
    <message id="IDS_RECOVERY_KEY_COPY">
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message id="IDS_RECOVERY_KEY_SAVE">
        <source>Save as Text File…</source>
        <translation>Als Textdatei sichern …</translation>
    </message>
    <message id="IDS_RECOVERY_KEY_CONFIRM">
        <source>To confirm that you kept it, type its last group:</source>
        <translation>Geben Sie zur Bestätigung, dass Sie ihn aufbewahrt haben, seine letzte Gruppe ein:</translation>
    </message>
    <message id="IDS_RECOVERY_KEY_CONFIRM_WRONG">
        <source>That is not the key's last group.</source>
        <translation>Das ist nicht die letzte Gruppe des Schlüssels.</translation>
    </message>
    <message id="IDS_RECOVERY_KEY_DONE">
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
    <message id="IDS_RECOVERY_KEY_FILE_NAME">
        <source>Hollowfern Recovery Key.txt</source>
        <translation>Hollowfern-Wiederherstellungsschlüssel.txt</translation>
    </message>
    <message id="IDS_RECOVERY_KEY_FILE_TEXT">
        <source>Hollowfern recovery key

%1

It opens the vault when its password is forgotten. Keep it apart from the computer.
</source>
        <translation>Hollowfern-Wiederherstellungsschlüssel

%1

Er öffnet den Tresor, wenn sein Passwort vergessen ist. Bewahren Sie ihn getrennt vom Computer auf.
</translation>
    </message>
    <message id="IDS_RECOVERY_KEY_NOT_MADE">
        <source>The recovery key was not made. %1</source>
        <translation>Der Wiederherstellungsschlüssel wurde nicht erstellt. %1</translation>
    </message>
    <message id="IDS_RECOVERY_KEY_NOT_REMOVED">
        <source>The recovery key was not removed. %1</source>
        <translation>Der Wiederherstellungsschlüssel wurde nicht entfernt. %1</translation>
    </message>
    <message id="IDS_FORGOT_PASSWORD">
        <source>Forgot Password?</source>
        <translation>Passwort vergessen?</translation>
    </message>
    <message id="IDS_RECOVERY_INTRO">
        <source>Type the recovery key you made for this vault, then a new password.</source>
        <translation>Geben Sie den Wiederherstellungsschlüssel ein, den Sie für diesen Tresor erstellt haben, dann ein neues Passwort.</translation>
    </message>
    <message id="IDS_RECOVERY_KEY_LABEL">
        <source>Recovery key:</source>
        <translation>Wiederherstellungsschlüssel:</translation>
    </message>
    <message id="IDS_RECOVERY_KEY_INCORRECT">
        <source>The recovery key is incorrect.</source>
        <translation>Der Wiederherstellungsschlüssel ist falsch.</translation>
    </message>
    <message id="IDS_RECOVERY_KEY_MISTYPED">
        <source>The recovery key is incomplete or has a typo: check each group.</source>
        <translation>Der Wiederherstellungsschlüssel ist unvollständig oder enthält einen Tippfehler: Prüfen Sie jede Gruppe.</translation>
    </message>
    <message id="IDS_RECOVERY_SET_PASSWORD">
        <source>Set Password</source>
        <translation>Passwort festlegen</translation>
    </message>
    <message id="IDS_VAULT_NOT_MADE">
        <source>The vault could not be made. %1</source>
        <translation>Der Tresor konnte nicht angelegt werden. %1</translation>
    </message>
    <message id="IDS_VAULT_IN_USE">
        <source>the vault has a password, so it is not set aside</source>
        <translation>der Tresor hat ein Passwort und wird daher nicht beiseitegelegt</translation>
    </message>
    <message id="IDS_START_NEW_VAULT">
        <source>Start a New Vault…</source>
        <translation>Neuen Tresor beginnen …</translation>
    </message>
    <message id="IDS_OPEN_VAULT">
        <source>Open Vault</source>
        <translation>Tresor öffnen</translation>
    </message>
    <message id="IDS_WIZARD_VAULT_EXISTS">
        <source>A vault with photos is already in %1, but the key file that opens it is missing or damaged. Type the vault's password to open it again.</source>
        <translation>In %1 liegt bereits ein Tresor mit Fotos, aber die Schlüsseldatei, die ihn öffnet, fehlt oder ist beschädigt. Geben Sie das Passwort des Tresors ein, um ihn wieder zu öffnen.</translation>
    </message>
    <message id="IDS_WIZARD_VAULT_KEPT">
        <source>The old vault was kept, unchanged, as %1. Choose a password for the new vault.</source>
        <translation>Der alte Tresor wurde unverändert als %1 aufbewahrt. Wählen Sie ein Passwort für den neuen Tresor.</translation>
    </message>
    <message id="IDS_START_NEW_VAULT_CONFIRM">
        <source>Start a new, empty vault? The vault in %1 is renamed and kept with its photos, never deleted; it opens again only with its password.</source>
        <translation>Einen neuen, leeren Tresor beginnen? Der Tresor in %1 wird umbenannt und mit seinen Fotos aufbewahrt, nie gelöscht; er öffnet sich wieder nur mit seinem Passwort.</translation>
    </message>
    <message id="IDS_START_NEW_VAULT_BUTTON">
        <source>Start New Vault</source>
        <translation>Neuen Tresor beginnen</translation>
    </message>
    <message id="IDS_OPEN_EXISTING_VAULT">
        <source>Open an Existing Vault…</source>
        <translation>Vorhandenen Tresor öffnen…</translation>
    </message>
    <message id="IDS_OPEN_VAULT_NONE">
        <source>%1 holds no vault: there is no “vault.key” in it. Choose the vault folder itself, for instance a backup.</source>
        <translation>%1 enthält keinen Tresor: Es liegt keine „vault.key“ darin. Wählen Sie den Tresorordner selbst, zum Beispiel eine Sicherung.</translation>
    </message>
    <message id="IDS_OPEN_VAULT_OLDER_KIND">
        <source>The vault in %1 is of an older kind, without “vault.key”, and cannot be opened from its folder alone. Open it once on the computer it comes from: that adds its “vault.key”.</source>
        <translation>Der Tresor in %1 ist von älterer Art, ohne „vault.key“, und lässt sich nicht allein aus seinem Ordner öffnen. Öffnen Sie ihn einmal auf dem Computer, von dem er stammt: Das fügt seine „vault.key“ hinzu.</translation>
    </message>
    <message id="IDS_OPEN_VAULT_HOW">
        <source>Copy the vault in %1 into Hollowfern’s folder (%2), or open it where it is? A copy leaves the folder you chose as it is. A vault opened where it is must stay there, on a disk that is always connected.</source>
        <translation>Den Tresor in %1 in den Ordner von Hollowfern (%2) kopieren oder dort öffnen, wo er ist? Eine Kopie lässt den gewählten Ordner, wie er ist. Ein dort geöffneter Tresor muss dort bleiben, auf einem Datenträger, der immer angeschlossen ist.</translation>
    </message>
    <message id="IDS_OPEN_VAULT_COPY_ONLY">
        <source>The vault in %1 is on a disk that can be detached, or that cannot keep its files private: Hollowfern copies it into its own folder (%2) and leaves the folder you chose as it is.</source>
        <translation>Der Tresor in %1 liegt auf einem Datenträger, der getrennt werden kann oder seine Dateien nicht privat halten kann: Hollowfern kopiert ihn in seinen eigenen Ordner (%2) und lässt den gewählten Ordner, wie er ist.</translation>
    </message>
    <message id="IDS_OPEN_VAULT_COPY">
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message id="IDS_OPEN_VAULT_IN_PLACE">
        <source>Open Where It Is</source>
        <translation>Dort öffnen</translation>
    </message>
    <message id="IDS_OTHER_VAULT_PASSWORD">
        <source>Type the password of the vault in %1.</source>
        <translation>Geben Sie das Passwort des Tresors in %1 ein.</translation>
    </message>
    <message id="IDS_WIZARD_COPYING_VAULT">
        <source>Copying the vault into %1…</source>
        <translation>Der Tresor wird nach %1 kopiert …</translation>
    </message>
    <message id="IDS_OPEN_VAULT_COPY_FAILED">
        <source>The vault could not be copied; the folder you chose is unchanged. %1</source>
        <translation>Der Tresor konnte nicht kopiert werden; der gewählte Ordner ist unverändert. %1</translation>
    </message>
    <message id="IDS_SWITCH_VAULT_QUESTION">
        <source>%1 holds a vault. Use it instead of the current one? Its password then opens Hollowfern. The current vault stays in %2, untouched, and opens again with its own password.</source>
        <translation>%1 enthält einen Tresor. Diesen statt des jetzigen verwenden? Dann öffnet sein Passwort Hollowfern. Der jetzige Tresor bleibt unverändert in %2 und öffnet sich wieder mit seinem eigenen Passwort.</translation>
    </message>
    <message id="IDS_SWITCH_VAULT">
        <source>Use This Vault</source>
        <translation>Diesen Tresor verwenden</translation>
    </message>
    <message id="IDS_SWITCH_VAULT_FAILED">
        <source>Hollowfern could not switch to that vault and still uses the current one. %1</source>
        <translation>Hollowfern konnte nicht zu diesem Tresor wechseln und verwendet weiter den jetzigen. %1</translation>
    </message>
    <message id="IDS_KEY_FILE_DAMAGED_KEPT_VAULT">
        <source>The key file that holds your password was damaged and could not be read. It has been kept, unchanged, as “%1”. Your vault and its photos are still there: type the vault's password to open it again.</source>
        <translation>Die Schlüsseldatei mit Ihrem Passwort war beschädigt und konnte nicht gelesen werden. Sie wurde unverändert als „%1“ aufbewahrt. Ihr Tresor und seine Fotos sind noch da: Geben Sie das Passwort des Tresors ein, um ihn wieder zu öffnen.</translation>
    </message>
    <message id="IDS_ADD_TO_EXISTING_ALBUM">
        <source>Add the photos to the album</source>
        <translation>Die Fotos dem Album hinzufügen</translation>
    </message>
    <message id="IDS_SUPPORTED_PHOTOS">
        <source>Photos</source>
        <translation>Fotos</translation>
    </message>
</context>
</TS>

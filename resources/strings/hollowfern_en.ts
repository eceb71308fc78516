<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>Hollowfern</name>
    <message id="IDS_OK">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="IDS_CANCEL">
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="IDS_LOCK">
        <source>Lock</source>
        <translation>Lock</translation>
    </message>
    <message id="IDS_IMPORT_MEIDA">
        <source>Import</source>
        <translation>Import</translation>
    </message>
    <message id="IDS_EMPTY_VAULT_TITLE">
        <source>Your vault is empty</source>
        <translation>Your vault is empty</translation>
    </message>
    <message id="IDS_EMPTY_VAULT_DETAIL">
        <source>Drop photos or folders here, or bring them in with Import.</source>
        <translation>Drop photos or folders here, or bring them in with Import.</translation>
    </message>
    <message id="IDS_EMPTY_FAVORITES">
        <source>No favorites yet. Select photos in All Photos and choose Add to Favorites.</source>
        <translation>No favorites yet. Select photos in All Photos and choose Add to Favorites.</translation>
    </message>
    <message id="IDS_EMPTY_ALBUMS">
        <source>No albums yet. Click + beside Albums to make one.</source>
        <translation>No albums yet. Click + beside Albums to make one.</translation>
    </message>
    <message id="IDS_EMPTY_ALBUM">
        <source>This album is empty. Right-click photos in All Photos and choose Add to Album.</source>
        <translation>This album is empty. Right-click photos in All Photos and choose Add to Album.</translation>
    </message>
    <message id="IDS_EMPTY_SEARCH_TITLE">
        <source>No photos match</source>
        <translation>No photos match</translation>
    </message>
    <message id="IDS_EMPTY_SEARCH_DETAIL">
        <source>Nothing here matches “%1”.</source>
        <translation>Nothing here matches “%1”.</translation>
    </message>
    <message id="IDS_IMPORT_BUTTON_TIP">
        <source>Bring photos into the vault</source>
        <translation>Bring photos into the vault</translation>
    </message>
    <message id="IDS_LOCK_BUTTON_TIP">
        <source>Lock the vault now</source>
        <translation>Lock the vault now</translation>
    </message>
    <message id="IDS_KEYBOARD_SHORTCUTS">
        <source>Keyboard Shortcuts</source>
        <translation>Keyboard Shortcuts</translation>
    </message>
    <message id="IDS_KEYS_COMMAND">
        <source>Command</source>
        <translation>Command</translation>
    </message>
    <message id="IDS_KEYS_KEY">
        <source>Key</source>
        <translation>Key</translation>
    </message>
    <message id="IDS_KEYS_GRID_MOVE">
        <source>Move in the grid</source>
        <translation>Move in the grid</translation>
    </message>
    <message id="IDS_KEYS_GRID_MOVE_KEYS">
        <source>Arrows, Home, End, Page Up, Page Down</source>
        <translation>Arrows, Home, End, Page Up, Page Down</translation>
    </message>
    <message id="IDS_KEYS_GRID_EXTEND">
        <source>Extend the selection</source>
        <translation>Extend the selection</translation>
    </message>
    <message id="IDS_KEYS_GRID_EXTEND_KEYS">
        <source>Shift with a move; Ctrl+A selects all</source>
        <translation>Shift with a move; Ctrl+A selects all</translation>
    </message>
    <message id="IDS_KEYS_GRID_OPEN">
        <source>Open the selected photo</source>
        <translation>Open the selected photo</translation>
    </message>
    <message id="IDS_KEYS_GRID_OPEN_KEYS">
        <source>Return, Enter, Space</source>
        <translation>Return, Enter, Space</translation>
    </message>
    <message id="IDS_KEYS_GRID_DELETE">
        <source>Delete the selected photos</source>
        <translation>Delete the selected photos</translation>
    </message>
    <message id="IDS_KEYS_GRID_DELETE_KEYS">
        <source>Delete, Backspace</source>
        <translation>Delete, Backspace</translation>
    </message>
    <message id="IDS_KEYS_PREVIEW_STEP">
        <source>Next and previous photo</source>
        <translation>Next and previous photo</translation>
    </message>
    <message id="IDS_KEYS_PREVIEW_STEP_KEYS">
        <source>Right, Left, Space, Shift+Space</source>
        <translation>Right, Left, Space, Shift+Space</translation>
    </message>
    <message id="IDS_KEYS_PREVIEW_BACK">
        <source>Back to the library</source>
        <translation>Back to the library</translation>
    </message>
    <message id="IDS_KEYS_PREVIEW_BACK_KEYS">
        <source>Escape</source>
        <translation>Escape</translation>
    </message>
    <message id="IDS_MENU_FILE">
        <source>File</source>
        <translation>File</translation>
    </message>
    <message id="IDS_MENU_EDIT">
        <source>Edit</source>
        <translation>Edit</translation>
    </message>
    <message id="IDS_MENU_VIEW">
        <source>View</source>
        <translation>View</translation>
    </message>
    <message id="IDS_MENU_WINDOW">
        <source>Window</source>
        <translation>Window</translation>
    </message>
    <message id="IDS_MENU_HELP">
        <source>Help</source>
        <translation>Help</translation>
    </message>
    <message id="IDS_MENU_ABOUT">
        <source>About %1</source>
        <translation>About %1</translation>
    </message>
    <message id="IDS_MENU_HIDE">
        <source>Hide %1</source>
        <translation>Hide %1</translation>
    </message>
    <message id="IDS_MENU_QUIT">
        <source>Quit %1</source>
        <translation>Quit %1</translation>
    </message>
    <message id="IDS_MENU_HIDEOTHERS">
        <source>Hide Others</source>
        <translation>Hide Others</translation>
    </message>
    <message id="IDS_MENU_SHOWALL">
        <source>Show All</source>
        <translation>Show All</translation>
    </message>
    <message id="IDS_ADD_PHOTOS">
        <source>Import Photos…</source>
        <translation>Import Photos…</translation>
    </message>
    <message id="IDS_MENU_ACTUALSIZE">
        <source>Actual Size</source>
        <translation>Actual Size</translation>
    </message>
    <message id="IDS_MENU_FITIN">
        <source>Zoom to Fit</source>
        <translation>Zoom to Fit</translation>
    </message>
    <message id="IDS_MENU_ZOOMIN">
        <source>Zoom In</source>
        <translation>Zoom In</translation>
    </message>
    <message id="IDS_MENU_ZOOMOUT">
        <source>Zoom Out</source>
        <translation>Zoom Out</translation>
    </message>
    <message id="IDS_MENU_ROTATE_LEFT">
        <source>Rotate Left</source>
        <translation>Rotate Left</translation>
    </message>
    <message id="IDS_MENU_ROTATE_RIGHT">
        <source>Rotate Right</source>
        <translation>Rotate Right</translation>
    </message>
    <message id="IDS_MENU_Minimize">
        <source>Minimize</source>
        <translation>Minimize</translation>
    </message>
    <message id="IDS_MENU_Zoom">
        <source>Zoom</source>
        <translation>Zoom</translation>
    </message>
    <message id="IDS_MENU_BringAlltoFront">
        <source>Bring All to Front</source>
        <translation>Bring All to Front</translation>
    </message>
    <message id="IDS_MENU_ONLINE_HELP">
        <source>Hollowfern Online Help</source>
        <translation>Hollowfern Online Help</translation>
    </message>
    <message id="IDS_MENU_CCS">
        <source>Contact Support</source>
        <translation>Contact Support</translation>
    </message>
    <message id="IDS_MENU_FAQ">
        <source>Frequently Asked Questions</source>
        <translation>Frequently Asked Questions</translation>
    </message>
    <message id="IDS_AC_DONTSHOWAGAIN">
        <source>Don't show this again</source>
        <translation>Don't show this again</translation>
    </message>
    <message id="IDS_AC_Close">
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message id="IDS_GUIDE_OFFLINE">
        <source>The full guide could not be loaded; here is the short version.</source>
        <translation>The full guide could not be loaded; here is the short version.</translation>
    </message>
    <message id="IDS_GUIDE_OFFLINE_TITLE">
        <source>Getting started</source>
        <translation>Getting started</translation>
    </message>
    <message id="IDS_GUIDE_OFFLINE_VAULT">
        <source>Your photos are kept in a vault on this computer. Everything in it is enciphered, and only your password opens it.</source>
        <translation>Your photos are kept in a vault on this computer. Everything in it is enciphered, and only your password opens it.</translation>
    </message>
    <message id="IDS_GUIDE_OFFLINE_IMPORT">
        <source>To add photos, click Import or choose File › Import Photos… (Ctrl+Shift+I). The vault keeps its own enciphered copies; afterwards you may delete the originals.</source>
        <translation>To add photos, click Import or choose File › Import Photos… (Ctrl+Shift+I). The vault keeps its own enciphered copies; afterwards you may delete the originals.</translation>
    </message>
    <message id="IDS_GUIDE_OFFLINE_LOCK">
        <source>To lock the vault, click Lock or choose File › Lock (Ctrl+L). It also locks by itself as set in Preferences › Security; your password opens it again.</source>
        <translation>To lock the vault, click Lock or choose File › Lock (Ctrl+L). It also locks by itself as set in Preferences › Security; your password opens it again.</translation>
    </message>
    <message id="IDS_UNLOCK">
        <source>Unlock</source>
        <translation>Unlock</translation>
    </message>
    <message id="IDS_PASSWORD_1">
        <source>Password:</source>
        <translation>Password:</translation>
    </message>
    <message id="IDS_LOCKUP">
        <source>Hollowfern is locked. Enter your password to open your vault.</source>
        <translation>Hollowfern is locked. Enter your password to open your vault.</translation>
    </message>
    <message id="IDS_INPUT_PASSWORD">
        <source>Enter your password to continue.</source>
        <translation>Enter your password to continue.</translation>
    </message>
    <message id="IDS_SHOW_PASSWORD">
        <source>Show password</source>
        <translation>Show password</translation>
    </message>
    <message id="IDS_PASSWORD_INCORRECT">
        <source>The password is incorrect.</source>
        <translation>The password is incorrect.</translation>
    </message>
    <message id="IDS_WELCOME">
        <source>Welcome to %2, %1</source>
        <translation>Welcome to %2, %1</translation>
    </message>
    <message id="IDS_WIZARD_TIPS">
        <source>Choose a password to protect your photos. Hollowfern asks for it every time it starts and whenever it is locked. Keep it safe: without it you cannot open your vault.</source>
        <translation>Choose a password to protect your photos. Hollowfern asks for it every time it starts and whenever it is locked. Keep it safe: without it you cannot open your vault.</translation>
    </message>
    <message id="IDS_PASSWORD_2">
        <source>Password:</source>
        <translation>Password:</translation>
    </message>
    <message id="IDS_PASSWORD_CONFIRM">
        <source>Confirm password:</source>
        <translation>Confirm password:</translation>
    </message>
    <message id="IDS_PASSWORD_NOTMATCH">
        <source>The passwords do not match.</source>
        <translation>The passwords do not match.</translation>
    </message>
    <message id="IDS_PASSWORD_LENGTH">
        <source>The password must be at least 6 characters long.</source>
        <translation>The password must be at least 6 characters long.</translation>
    </message>
    <message id="IDS_PASSWORD_STRENGTH_SECONDS">
        <source>Very weak: can be guessed in seconds by someone with a copy of your disk.</source>
        <translation>Very weak: can be guessed in seconds by someone with a copy of your disk.</translation>
    </message>
    <message id="IDS_PASSWORD_STRENGTH_MINUTES">
        <source>Very weak: can be guessed in minutes by someone with a copy of your disk.</source>
        <translation>Very weak: can be guessed in minutes by someone with a copy of your disk.</translation>
    </message>
    <message id="IDS_PASSWORD_STRENGTH_HOURS">
        <source>Weak: can be guessed in hours by someone with a copy of your disk.</source>
        <translation>Weak: can be guessed in hours by someone with a copy of your disk.</translation>
    </message>
    <message id="IDS_PASSWORD_STRENGTH_DAYS">
        <source>Weak: can be guessed in days by someone with a copy of your disk.</source>
        <translation>Weak: can be guessed in days by someone with a copy of your disk.</translation>
    </message>
    <message id="IDS_PASSWORD_STRENGTH_MONTHS">
        <source>Fair: can be guessed in months by someone with a copy of your disk.</source>
        <translation>Fair: can be guessed in months by someone with a copy of your disk.</translation>
    </message>
    <message id="IDS_PASSWORD_STRENGTH_YEARS">
        <source>Strong: guessing it would take someone with a copy of your disk years.</source>
        <translation>Strong: guessing it would take someone with a copy of your disk years.</translation>
    </message>
    <message id="IDS_PASSWORD_STRENGTH_CENTURIES">
        <source>Very strong: guessing it would take someone with a copy of your disk centuries.</source>
        <translation>Very strong: guessing it would take someone with a copy of your disk centuries.</translation>
    </message>
    <message id="IDS_FINISH">
        <source>Finish</source>
        <translation>Finish</translation>
    </message>
    <message id="IDS_OLD_PASSWORD">
        <source>Current password:</source>
        <translation>Current password:</translation>
    </message>
    <message id="IDS_NEW_PASSWORD">
        <source>New password:</source>
        <translation>New password:</translation>
    </message>
    <message id="IDS_VERIFY">
        <source>Confirm new password:</source>
        <translation>Confirm new password:</translation>
    </message>
    <message id="IDS_PASSWORD_LENGTH_1">
        <source>The new password is too short. Use at least 6 characters.</source>
        <translation>The new password is too short. Use at least 6 characters.</translation>
    </message>
    <message id="IDS_CHANGE_PASSWORD_1">
        <source>Change</source>
        <translation>Change</translation>
    </message>
    <message id="IDS_PASSWORD_RESET">
        <source>Your password has been changed.</source>
        <translation>Your password has been changed.</translation>
    </message>
    <message id="IDS_LOADING">
        <source>Loading…</source>
        <translation>Loading…</translation>
    </message>
    <message id="IDS_PROCESSING">
        <source>Processing…</source>
        <translation>Processing…</translation>
    </message>
    <message id="IDS_STOP">
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
    <message id="IDS_IMPORT_PROGRESS" numerus="yes">
        <source>%L1 of %Ln photo(s)</source>
        <translation>
            <numerusform>%L1 of %Ln photo</numerusform>
            <numerusform>%L1 of %Ln photos</numerusform>
        </translation>
    </message>
    <message id="IDS_SEALING_PROGRESS" numerus="yes">
        <source>Sealing photos: %1 of %n</source>
        <translation>
            <numerusform>Sealing photos: %1 of %n</numerusform>
            <numerusform>Sealing photos: %1 of %n</numerusform>
        </translation>
    </message>
    <message id="IDS_SEALING_PAUSE">
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message id="IDS_SEALING_RESUME">
        <source>Resume</source>
        <translation>Resume</translation>
    </message>
    <message id="IDS_IMPORT_STOP_QUESTION">
        <source>Stop importing?</source>
        <translation>Stop importing?</translation>
    </message>
    <message id="IDS_IMPORT_STOP_INFORM">
        <source>The photos imported so far stay in the vault. The others are not imported.</source>
        <translation>The photos imported so far stay in the vault. The others are not imported.</translation>
    </message>
    <message id="IDS_IMPORT_CONTINUE">
        <source>Continue Importing</source>
        <translation>Continue Importing</translation>
    </message>
    <message id="IDS_MENU_CHECK_VAULT">
        <source>Check Vault…</source>
        <translation>Check Vault…</translation>
    </message>
    <message id="IDS_MENU_BACK_UP_VAULT">
        <source>Back Up Vault…</source>
        <translation>Back Up Vault…</translation>
    </message>
    <message id="IDS_BACKUP_PANEL_TITLE">
        <source>Choose a Folder for the Backup</source>
        <translation>Choose a Folder for the Backup</translation>
    </message>
    <message id="IDS_CHECK_PROGRESS">
        <source>Checking the vault…</source>
        <translation>Checking the vault…</translation>
    </message>
    <message id="IDS_CHECK_REPAIRING">
        <source>Repairing the vault…</source>
        <translation>Repairing the vault…</translation>
    </message>
    <message id="IDS_CHECK_PROGRESS_COUNT">
        <source>%1 of %2</source>
        <translation>%1 of %2</translation>
    </message>
    <message id="IDS_CHECK_REPORT_WINDOW_TITLE">
        <source>Vault Check</source>
        <translation>Vault Check</translation>
    </message>
    <message id="IDS_CHECK_COPY">
        <source>Copy Report</source>
        <translation>Copy Report</translation>
    </message>
    <message id="IDS_CHECK_REPAIR">
        <source>Repair</source>
        <translation>Repair</translation>
    </message>
    <message id="IDS_CHECK_CLOSE">
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message id="IDS_CHECK_REMOVE">
        <source>Remove</source>
        <translation>Remove</translation>
    </message>
    <message id="IDS_CHECK_KEEP">
        <source>Keep</source>
        <translation>Keep</translation>
    </message>
    <message id="IDS_CHECK_CONFIRM_REMOVE" numerus="yes">
        <source>%n photo(s) no longer have a readable photo file. Remove them from the library? No file is deleted: damaged photo files and the thumbnails are kept in the folder &quot;damaged-payloads&quot; of the vault folder.</source>
        <translation>
            <numerusform>%n photo no longer has a readable photo file. Remove it from the library? No file is deleted: damaged photo files and the thumbnails are kept in the folder &quot;damaged-payloads&quot; of the vault folder.</numerusform>
            <numerusform>%n photos no longer have a readable photo file. Remove them from the library? No file is deleted: damaged photo files and the thumbnails are kept in the folder &quot;damaged-payloads&quot; of the vault folder.</numerusform>
        </translation>
    </message>
    <message id="IDS_CHECK_REPAIR_DONE">
        <source>Thumbnails rebuilt: %1. Photos brought back: %2. Photos removed: %3. Album entries removed: %4.</source>
        <translation>Thumbnails rebuilt: %1. Photos brought back: %2. Photos removed: %3. Album entries removed: %4.</translation>
    </message>
    <message id="IDS_CHECK_REPAIR_ALBUM">
        <source>The photos brought back are in the album &quot;%1&quot;.</source>
        <translation>The photos brought back are in the album &quot;%1&quot;.</translation>
    </message>
    <message id="IDS_CHECK_REPAIR_STOPPED">
        <source>The repair was stopped; what it did until then stays done.</source>
        <translation>The repair was stopped; what it did until then stays done.</translation>
    </message>
    <message id="IDS_CHECK_REPAIR_FAILURES">
        <source>These could not be repaired:</source>
        <translation>These could not be repaired:</translation>
    </message>
    <message id="IDS_CHECK_CANNOT_START">
        <source>The check could not start: %1</source>
        <translation>The check could not start: %1</translation>
    </message>
    <message id="IDS_CHECK_PAYLOAD_MISSING">
        <source>Photo file missing</source>
        <translation>Photo file missing</translation>
    </message>
    <message id="IDS_CHECK_PAYLOAD_DAMAGED">
        <source>Photo file damaged</source>
        <translation>Photo file damaged</translation>
    </message>
    <message id="IDS_CHECK_VAULT_KEY_DAMAGED">
        <source>Copy of the vault key (vault.key) missing or damaged</source>
        <translation>Copy of the vault key (vault.key) missing or damaged</translation>
    </message>
    <message id="IDS_CHECK_KEY_FILE_MISSING">
        <source>Key file missing or damaged</source>
        <translation>Key file missing or damaged</translation>
    </message>
    <message id="IDS_CHECK_PAYLOAD_UNREADABLE">
        <source>Photo file unreadable</source>
        <translation>Photo file unreadable</translation>
    </message>
    <message id="IDS_CHECK_THUMBNAIL_UNREADABLE">
        <source>Thumbnail unreadable</source>
        <translation>Thumbnail unreadable</translation>
    </message>
    <message id="IDS_CHECK_PAYLOAD_UNDECODABLE">
        <source>Photo does not decode</source>
        <translation>Photo does not decode</translation>
    </message>
    <message id="IDS_CHECK_THUMBNAIL_MISSING">
        <source>Thumbnail missing</source>
        <translation>Thumbnail missing</translation>
    </message>
    <message id="IDS_CHECK_THUMBNAIL_DAMAGED">
        <source>Thumbnail damaged</source>
        <translation>Thumbnail damaged</translation>
    </message>
    <message id="IDS_CHECK_ORPHAN_PAYLOAD">
        <source>Photo file without record</source>
        <translation>Photo file without record</translation>
    </message>
    <message id="IDS_CHECK_ORPHAN_THUMBNAIL">
        <source>Thumbnail without photo</source>
        <translation>Thumbnail without photo</translation>
    </message>
    <message id="IDS_CHECK_CATALOGUE_DAMAGED">
        <source>Catalogue damaged</source>
        <translation>Catalogue damaged</translation>
    </message>
    <message id="IDS_CHECK_MEMBERSHIP_PHOTO_MISSING">
        <source>Album entry of a missing photo</source>
        <translation>Album entry of a missing photo</translation>
    </message>
    <message id="IDS_CHECK_MEMBERSHIP_ALBUM_MISSING">
        <source>Album entry in a missing album</source>
        <translation>Album entry in a missing album</translation>
    </message>
    <message id="IDS_CHECK_ALBUM_ID">
        <source>album %1</source>
        <translation>album %1</translation>
    </message>
    <message id="IDS_CHECK_REPORT_TITLE">
        <source>Vault check of %1</source>
        <translation>Vault check of %1</translation>
    </message>
    <message id="IDS_CHECK_REPORT_COUNTS">
        <source>Photos: %1, albums: %2, photo files: %3, thumbnail files: %4</source>
        <translation>Photos: %1, albums: %2, photo files: %3, thumbnail files: %4</translation>
    </message>
    <message id="IDS_CHECK_REPORT_STOPPED">
        <source>The check was stopped before its end; what it found until then is listed.</source>
        <translation>The check was stopped before its end; what it found until then is listed.</translation>
    </message>
    <message id="IDS_CHECK_REPORT_SOUND">
        <source>The vault is sound.</source>
        <translation>The vault is sound.</translation>
    </message>
    <message id="IDS_CHECK_NO_CATALOGUE">
        <source>No catalogue is open.</source>
        <translation>No catalogue is open.</translation>
    </message>
    <message id="IDS_CHECK_RUNNING">
        <source>A check or repair is running already.</source>
        <translation>A check or repair is running already.</translation>
    </message>
    <message id="IDS_CHECK_SAVE_FAILED">
        <source>The catalogue could not be saved.</source>
        <translation>The catalogue could not be saved.</translation>
    </message>
    <message id="IDS_CHECK_CATALOGUE_UNREADABLE">
        <source>The catalogue could not be read: %1</source>
        <translation>The catalogue could not be read: %1</translation>
    </message>
    <message id="IDS_CHECK_DOES_NOT_DECIPHER">
        <source>does not decipher</source>
        <translation>does not decipher</translation>
    </message>
    <message id="IDS_CHECK_NOT_AUTHENTIC">
        <source>fails its authentication (damaged or not this photo's file)</source>
        <translation>fails its authentication (damaged or not this photo's file)</translation>
    </message>
    <message id="IDS_CHECK_OUT_OF_STEP">
        <source>holds another password than the key file</source>
        <translation>holds another password than the key file</translation>
    </message>
    <message id="IDS_CHECK_WRITTEN_AT_UNLOCK">
        <source>written again when the application next opens the vault</source>
        <translation>written again when the application next opens the vault</translation>
    </message>
    <message id="IDS_CHECK_MISSING">
        <source>missing</source>
        <translation>missing</translation>
    </message>
    <message id="IDS_CHECK_NOT_READ">
        <source>could not be read: %1</source>
        <translation>could not be read: %1</translation>
    </message>
    <message id="IDS_CHECK_DOES_NOT_DECODE">
        <source>does not decode</source>
        <translation>does not decode</translation>
    </message>
    <message id="IDS_CHECK_WRONG_SIZE">
        <source>%1 bytes instead of %2</source>
        <translation>%1 bytes instead of %2</translation>
    </message>
    <message id="IDS_CHECK_THUMBNAIL_NOT_MADE">
        <source>No thumbnail could be made.</source>
        <translation>No thumbnail could be made.</translation>
    </message>
    <message id="IDS_CHECK_RECORD_GONE">
        <source>The photo is no longer in the catalogue.</source>
        <translation>The photo is no longer in the catalogue.</translation>
    </message>
    <message id="IDS_CHECK_NOT_IN_VAULT">
        <source>The file is not in the vault's photo folder and was left in place.</source>
        <translation>The file is not in the vault's photo folder and was left in place.</translation>
    </message>
    <message id="IDS_CHECK_ALBUM_FAILED">
        <source>The album &quot;%1&quot; for the photos brought back could not be made: %2</source>
        <translation>The album &quot;%1&quot; for the photos brought back could not be made: %2</translation>
    </message>
    <message id="IDS_CLI_DESCRIPTION">
        <source>Keeps your photos in a private vault behind a password.</source>
        <translation>Keeps your photos in a private vault behind a password.</translation>
    </message>
    <message id="IDS_CLI_CHECK_VAULT">
        <source>Check the vault's photos, thumbnails and catalogue, print a report and exit: 0 when the vault is sound, 1 when problems were found, 2 when it could not be checked.</source>
        <translation>Check the vault's photos, thumbnails and catalogue, print a report and exit: 0 when the vault is sound, 1 when problems were found, 2 when it could not be checked.</translation>
    </message>
    <message id="IDS_CLI_BACKUP">
        <source>Back the vault up into the folder (an empty one or an earlier backup), verify the backup and exit: 0 when it is done, 1 when it is done with problems, 2 when the vault could not be backed up.</source>
        <translation>Back the vault up into the folder (an empty one or an earlier backup), verify the backup and exit: 0 when it is done, 1 when it is done with problems, 2 when the vault could not be backed up.</translation>
    </message>
    <message id="IDS_CLI_NO_VAULT_IN_FOLDER">
        <source>There is no vault in “%1”.</source>
        <translation>There is no vault in “%1”.</translation>
    </message>
    <message id="IDS_CLI_NO_VAULT_KEY">
        <source>“%1” is missing or is not a vault key: this folder cannot be opened with a password.</source>
        <translation>“%1” is missing or is not a vault key: this folder cannot be opened with a password.</translation>
    </message>
    <message id="IDS_CLI_ONE_FOLDER">
        <source>Name one vault folder to check.</source>
        <translation>Name one vault folder to check.</translation>
    </message>
    <message id="IDS_CLI_FILES">
        <source>Photos to import once the vault is unlocked.</source>
        <translation>Photos to import once the vault is unlocked.</translation>
    </message>
    <message id="IDS_CLI_NOT_A_FILE">
        <source>Not imported: %1 is not one of your files.</source>
        <translation>Not imported: %1 is not one of your files.</translation>
    </message>
    <message id="IDS_CLI_NEEDS_DISPLAY">
        <source>Hollowfern needs a graphical session (no DISPLAY or WAYLAND_DISPLAY is set); hollowfern --check-vault works without one.</source>
        <translation>Hollowfern needs a graphical session (no DISPLAY or WAYLAND_DISPLAY is set); hollowfern --check-vault works without one.</translation>
    </message>
    <message id="IDS_CLI_PASSWORD_PROMPT">
        <source>Password: </source>
        <translation>Password: </translation>
    </message>
    <message id="IDS_CLI_NO_PASSWORD">
        <source>No password was given.</source>
        <translation>No password was given.</translation>
    </message>
    <message id="IDS_CLI_NO_VAULT">
        <source>There is no vault to check.</source>
        <translation>There is no vault to check.</translation>
    </message>
    <message id="IDS_CLI_WRONG_PASSWORD">
        <source>The password is wrong.</source>
        <translation>The password is wrong.</translation>
    </message>
    <message id="IDS_CLI_KEY_FILE_UNREADABLE">
        <source>The vault's key file could not be read.</source>
        <translation>The vault's key file could not be read.</translation>
    </message>
    <message id="IDS_CLI_RUNNING">
        <source>Hollowfern is running on this vault. Quit it first, or choose Check Vault… in its File menu.</source>
        <translation>Hollowfern is running on this vault. Quit it first, or choose Check Vault… in its File menu.</translation>
    </message>
    <message id="IDS_CLI_CATALOGUE_FAILED">
        <source>The catalogue could not be opened: %1</source>
        <translation>The catalogue could not be opened: %1</translation>
    </message>
    <message id="IDS_CLI_CREATE_RECOVERY_KEY">
        <source>Make a recovery key for the vault (after its password), print it once and exit: 0 when it was made, 2 when it could not be. A new key replaces the earlier one.</source>
        <translation>Make a recovery key for the vault (after its password), print it once and exit: 0 when it was made, 2 when it could not be. A new key replaces the earlier one.</translation>
    </message>
    <message id="IDS_CLI_RECOVER">
        <source>Open the vault with its recovery key and set a new password (from the terminal, or two lines of standard input), then exit: 0 when the new password is set, 2 on a wrong key or another failure.</source>
        <translation>Open the vault with its recovery key and set a new password (from the terminal, or two lines of standard input), then exit: 0 when the new password is set, 2 on a wrong key or another failure.</translation>
    </message>
    <message id="IDS_CLI_RECOVERY_KEY_PROMPT">
        <source>Recovery key: </source>
        <translation>Recovery key: </translation>
    </message>
    <message id="IDS_CLI_NEW_PASSWORD_PROMPT">
        <source>New password: </source>
        <translation>New password: </translation>
    </message>
    <message id="IDS_CLI_VERIFY_PASSWORD_PROMPT">
        <source>New password again: </source>
        <translation>New password again: </translation>
    </message>
    <message id="IDS_CLI_NO_RECOVERY_KEY">
        <source>No recovery key was given.</source>
        <translation>No recovery key was given.</translation>
    </message>
    <message id="IDS_CLI_RECOVERY_KEY_REPLACED">
        <source>The earlier recovery key no longer opens the vault.</source>
        <translation>The earlier recovery key no longer opens the vault.</translation>
    </message>
    <message id="IDS_CLI_RECOVERED">
        <source>The new password is set. The recovery key still opens the vault.</source>
        <translation>The new password is set. The recovery key still opens the vault.</translation>
    </message>
    <message id="IDS_CLI_RUNNING_QUIT">
        <source>Hollowfern is running on this vault. Quit it first.</source>
        <translation>Hollowfern is running on this vault. Quit it first.</translation>
    </message>
    <message id="IDS_INCLUDE_SUBFOLDERS">
        <source>Include subfolders</source>
        <translation>Include subfolders</translation>
    </message>
    <message id="IDS_INCLUDE_SUNFOLDERS_TIPS">
        <source>Photos in all subfolders of the chosen folders will be imported too.</source>
        <translation>Photos in all subfolders of the chosen folders will be imported too.</translation>
    </message>
    <message id="IDS_ALBUM_FOR_EACH_FOLDER">
        <source>Make an album for each folder</source>
        <translation>Make an album for each folder</translation>
    </message>
    <message id="IDS_ADD_TO_EXISTING_ALBUM">
        <source>Add the photos to the album</source>
        <translation>Add the photos to the album</translation>
    </message>
    <message id="IDS_SUPPORTED_PHOTOS">
        <source>Photos</source>
        <translation>Photos</translation>
    </message>
    <message id="IDS_FINISH_NOTIFICATION">
        <source>%1 photos have been imported into the vault. Do you want to delete the original files from your disk?</source>
        <translation>%1 photos have been imported into the vault. Do you want to delete the original files from your disk?</translation>
    </message>
    <message id="IDS_FINISH_NOTIFICATION_1">
        <source>%1 photo has been imported into the vault. Do you want to delete the original file from your disk?</source>
        <translation>%1 photo has been imported into the vault. Do you want to delete the original file from your disk?</translation>
    </message>
    <message id="IDS_FINISH_NOTIFICATION_2">
        <source>No photos were imported.</source>
        <translation>No photos were imported.</translation>
    </message>
    <message id="IDS_IMPORT_NOT_IMPORTED" numerus="yes">
        <source>%n photo(s) could not be imported.</source>
        <translation>
            <numerusform>%n photo could not be imported.</numerusform>
            <numerusform>%n photos could not be imported.</numerusform>
        </translation>
    </message>
    <message id="IDS_IMPORT_FAILED_REASON">
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message id="IDS_IMPORT_FAILED_MORE" numerus="yes">
        <source>%1 and %n more</source>
        <translation>
            <numerusform>%1 and %n more</numerusform>
            <numerusform>%1 and %n more</numerusform>
        </translation>
    </message>
    <message id="IDS_IMPORT_NOT_SAVED">
        <source>No photo was stored in the vault: the catalogue could not be saved. The original files are left as they are.</source>
        <translation>No photo was stored in the vault: the catalogue could not be saved. The original files are left as they are.</translation>
    </message>
    <message id="IDS_IMPORT_NO_CATALOGUE">
        <source>The catalogue could not take the photo.</source>
        <translation>The catalogue could not take the photo.</translation>
    </message>
    <message id="IDS_IMPORT_NO_VAULT_FOLDER">
        <source>The vault folder cannot be found.</source>
        <translation>The vault folder cannot be found.</translation>
    </message>
    <message id="IDS_OPEN_FILES_OFFER" numerus="yes">
        <source>Import %n photo(s) into the vault?</source>
        <translation>
            <numerusform>Import %n photo into the vault?</numerusform>
            <numerusform>Import %n photos into the vault?</numerusform>
        </translation>
    </message>
    <message id="IDS_OPEN_FILES_OFFER_DETAIL">
        <source>They were opened with Hollowfern. The originals stay where they are until you choose to delete them.</source>
        <translation>They were opened with Hollowfern. The originals stay where they are until you choose to delete them.</translation>
    </message>
    <message id="IDS_HELP_PAGE_NOT_OPENED">
        <source>The page could not be opened: no web browser is set up. Set up a web browser and try again.</source>
        <translation>The page could not be opened: no web browser is set up. Set up a web browser and try again.</translation>
    </message>
    <message id="IDS_EXPORT_WRITTEN" numerus="yes">
        <source>%Ln photo(s) exported to “%1”.</source>
        <translation>
            <numerusform>%Ln photo exported to “%1”.</numerusform>
            <numerusform>%Ln photos exported to “%1”.</numerusform>
        </translation>
    </message>
    <message id="IDS_EXPORT_RENAMED" numerus="yes">
        <source>A name was taken there, so %n photo(s) got a new name: %1</source>
        <translation>
            <numerusform>A name was taken there, so %n photo got a new name: %1</numerusform>
            <numerusform>Names were taken there, so %n photos got new names: %1</numerusform>
        </translation>
    </message>
    <message id="IDS_EXPORT_NONE_WRITTEN">
        <source>No photo could be exported.</source>
        <translation>No photo could be exported.</translation>
    </message>
    <message id="IDS_MAIL_NO_COMPOSER">
        <source>No mail program could be started to send the photos. Install or set up a mail program (for example through xdg-email) and try again.</source>
        <translation>No mail program could be started to send the photos. Install or set up a mail program (for example through xdg-email) and try again.</translation>
    </message>
    <message id="IDS_EMPTY">
        <source>There are no photos in your vault.</source>
        <translation>There are no photos in your vault.</translation>
    </message>
    <message id="IDS_PHOTO">
        <source>photo</source>
        <translation>photo</translation>
    </message>
    <message id="IDS_PHOTOS">
        <source>photos</source>
        <translation>photos</translation>
    </message>
    <message id="IDS_ALBUM">
        <source>album</source>
        <translation>album</translation>
    </message>
    <message id="IDS_ALBUMS">
        <source>albums</source>
        <translation>albums</translation>
    </message>
    <message id="IDS_PHOTO_COUNT" numerus="yes">
        <source>%Ln photo(s)</source>
        <translation>
            <numerusform>%Ln photo</numerusform>
            <numerusform>%Ln photos</numerusform>
        </translation>
    </message>
    <message id="IDS_ALBUM_COUNT" numerus="yes">
        <source>%Ln album(s)</source>
        <translation>
            <numerusform>%Ln album</numerusform>
            <numerusform>%Ln albums</numerusform>
        </translation>
    </message>
    <message id="IDS_INFORMATION">
        <source>Library Information</source>
        <translation>Library Information</translation>
    </message>
    <message id="IDS_DELETE">
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message id="IDS_ADD_TO_FAVORITES">
        <source>Add to Favorites</source>
        <translation>Add to Favorites</translation>
    </message>
    <message id="IDS_MAIL">
        <source>Send by Email</source>
        <translation>Send by Email</translation>
    </message>
    <message id="IDS_EXPORT">
        <source>Export</source>
        <translation>Export</translation>
    </message>
    <message id="IDS_BACK">
        <source>Back</source>
        <translation>Back</translation>
    </message>
    <message id="IDS_PREVIOUS_PHOTO">
        <source>Previous Photo</source>
        <translation>Previous Photo</translation>
    </message>
    <message id="IDS_NEXT_PHOTO">
        <source>Next Photo</source>
        <translation>Next Photo</translation>
    </message>
    <message id="IDS_ACCESSIBLE_THUMBNAIL_SIZE">
        <source>Thumbnail size</source>
        <translation>Thumbnail size</translation>
    </message>
    <message id="IDS_ACCESSIBLE_PHOTO_GRID">
        <source>Photos</source>
        <translation>Photos</translation>
    </message>
    <message id="IDS_ACCESSIBLE_SOURCES">
        <source>Library</source>
        <translation>Library</translation>
    </message>
    <message id="IDS_ACCESSIBLE_PHOTO_STRIP">
        <source>All photos of the preview</source>
        <translation>All photos of the preview</translation>
    </message>
    <message id="IDS_ACCESSIBLE_PHOTO">
        <source>Photo</source>
        <translation>Photo</translation>
    </message>
    <message id="IDS_SEARCH">
        <source>Search</source>
        <translation>Search</translation>
    </message>
    <message id="IDS_ORDER_BY">
        <source>Sort By</source>
        <translation>Sort By</translation>
    </message>
    <message id="IDS_FILE_NAME">
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message id="IDS_FILE_DATE">
        <source>Date</source>
        <translation>Date</translation>
    </message>
    <message id="IDS_FILE_TYPE">
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message id="IDS_FILE_SIZE">
        <source>Size</source>
        <translation>Size</translation>
    </message>
    <message id="IDS_OPEN">
        <source>Open</source>
        <translation>Open</translation>
    </message>
    <message id="IDS_ADD_TO_ALBUM">
        <source>Add to Album</source>
        <translation>Add to Album</translation>
    </message>
    <message id="IDS_REMOVE_FROM_FAVORITES">
        <source>Remove from Favorites</source>
        <translation>Remove from Favorites</translation>
    </message>
    <message id="IDS_REMOVE_FROM_ALBUM">
        <source>Remove from Album</source>
        <translation>Remove from Album</translation>
    </message>
    <message id="IDS_NEW_ALBUM">
        <source>New Album…</source>
        <translation>New Album…</translation>
    </message>
    <message id="IDS_DELETE_PHOTO_MESSAGE">
        <source>Are you sure you want to delete the selected photo from the vault?</source>
        <translation>Are you sure you want to delete the selected photo from the vault?</translation>
    </message>
    <message id="IDS_DELETE_PHOTOS_MESSAGE">
        <source>Are you sure you want to delete the selected photos from the vault?</source>
        <translation>Are you sure you want to delete the selected photos from the vault?</translation>
    </message>
    <message id="IDS_DELETE_PHOTO">
        <source>Delete Photo</source>
        <translation>Delete Photo</translation>
    </message>
    <message id="IDS_DELETE_PHOTOS">
        <source>Delete Photos</source>
        <translation>Delete Photos</translation>
    </message>
    <message id="IDS_RESTORE">
        <source>Restore</source>
        <translation>Restore</translation>
    </message>
    <message id="IDS_DELETE_NOW">
        <source>Delete Now</source>
        <translation>Delete Now</translation>
    </message>
    <message id="IDS_CANNOT_UNDO">
        <source>You cannot undo this action.</source>
        <translation>You cannot undo this action.</translation>
    </message>
    <message id="IDS_REMOVE_PHOTO_FROM_FAVORITES_MESSAGE">
        <source>Are you sure you want to remove the selected photo from Favorites?</source>
        <translation>Are you sure you want to remove the selected photo from Favorites?</translation>
    </message>
    <message id="IDS_REMOVE_PHOTOS_FROM_FAVORITES_MESSAGE">
        <source>Are you sure you want to remove the selected photos from Favorites?</source>
        <translation>Are you sure you want to remove the selected photos from Favorites?</translation>
    </message>
    <message id="IDS_REMOVE_PHOTO">
        <source>Remove Photo</source>
        <translation>Remove Photo</translation>
    </message>
    <message id="IDS_REMOVE_PHOTOS">
        <source>Remove Photos</source>
        <translation>Remove Photos</translation>
    </message>
    <message id="IDS_REMOVE_PHOTO_FAVORITES_INFORM">
        <source>The photo itself stays in your vault.</source>
        <translation>The photo itself stays in your vault.</translation>
    </message>
    <message id="IDS_REMOVE_PHOTOS_FAVORITES_INFORM">
        <source>The photos themselves stay in your vault.</source>
        <translation>The photos themselves stay in your vault.</translation>
    </message>
    <message id="IDS_REMOVE_ALBUM_FROM_LIBRARY_MESSAGE">
        <source>Are you sure you want to remove the selected album?</source>
        <translation>Are you sure you want to remove the selected album?</translation>
    </message>
    <message id="IDS_REMOVE_ALBUMS_FROM_LIBRARY_MESSAGE">
        <source>Are you sure you want to remove the selected albums?</source>
        <translation>Are you sure you want to remove the selected albums?</translation>
    </message>
    <message id="IDS_REMOVE_ALBUM">
        <source>Remove Album</source>
        <translation>Remove Album</translation>
    </message>
    <message id="IDS_REMOVE_ALBUMS">
        <source>Remove Albums</source>
        <translation>Remove Albums</translation>
    </message>
    <message id="IDS_REMOVE_ALBUM_INFORM">
        <source>The photos themselves stay in your vault.</source>
        <translation>The photos themselves stay in your vault.</translation>
    </message>
    <message id="IDS_REMOVE_ALBUMS_INFORM">
        <source>The photos in these albums stay in your vault.</source>
        <translation>The photos in these albums stay in your vault.</translation>
    </message>
    <message id="IDS_REMOVE_PHOTO_FROM_ALBUM_MESSAGE">
        <source>Are you sure you want to remove the selected photo from this album?</source>
        <translation>Are you sure you want to remove the selected photo from this album?</translation>
    </message>
    <message id="IDS_REMOVE_PHOTOS_FROM_ALBUM_MESSAGE">
        <source>Are you sure you want to remove the selected photos from this album?</source>
        <translation>Are you sure you want to remove the selected photos from this album?</translation>
    </message>
    <message id="IDS_SECRET_PHOTOS">
        <source>All Photos</source>
        <translation>All Photos</translation>
    </message>
    <message id="IDS_FAVORITES">
        <source>Favorites</source>
        <translation>Favorites</translation>
    </message>
    <message id="IDS_RECENTLY_DELETED">
        <source>Recently Deleted</source>
        <translation>Recently Deleted</translation>
    </message>
    <message id="IDS_DAYS_LEFT" numerus="yes">
        <source>%n day(s)</source>
        <translation>
            <numerusform>%n day</numerusform>
            <numerusform>%n days</numerusform>
        </translation>
    </message>
    <message id="IDS_SECRET_ALBUM">
        <source>Albums</source>
        <translation>Albums</translation>
    </message>
    <message id="IDS_ALBUM_NAME">
        <source>Album name:</source>
        <translation>Album name:</translation>
    </message>
    <message id="IDS_UNTITLED">
        <source>Untitled Album</source>
        <translation>Untitled Album</translation>
    </message>
    <message id="IDS_ALBUM_NO_NAME_MESSAGE">
        <source>Please enter a name for the album.</source>
        <translation>Please enter a name for the album.</translation>
    </message>
    <message id="IDS_SAME_ALBUM_NAME_MESSAGE">
        <source>An album with this name already exists. Please choose another name.</source>
        <translation>An album with this name already exists. Please choose another name.</translation>
    </message>
    <message id="IDS_OPEN_FAILED">
        <source>This photo cannot be opened.</source>
        <translation>This photo cannot be opened.</translation>
    </message>
    <message id="IDS_PHOTO_FILE_DAMAGED">
        <source>This photo is damaged.</source>
        <translation>This photo is damaged.</translation>
    </message>
    <message id="IDS_PREFERENCES">
        <source>Preferences</source>
        <translation>Preferences</translation>
    </message>
    <message id="IDS_ACCOUNT">
        <source>Account</source>
        <translation>Account</translation>
    </message>
    <message id="IDS_SECURITY">
        <source>Security</source>
        <translation>Security</translation>
    </message>
    <message id="IDS_GENERAL">
        <source>General</source>
        <translation>General</translation>
    </message>
    <message id="IDS_CHANGE_PASSWORD">
        <source>Change Password…</source>
        <translation>Change Password…</translation>
    </message>
    <message id="IDS_DATA_PATH">
        <source>Data location:</source>
        <translation>Data location:</translation>
    </message>
    <message id="IDS_STORAGE_TIPS">
        <source>Hollowfern keeps your enciphered photos and their catalogue in this folder. Choose a folder on a fixed local disk.</source>
        <translation>Hollowfern keeps your enciphered photos and their catalogue in this folder. Choose a folder on a fixed local disk.</translation>
    </message>
    <message id="IDS_REMOVEABLE_MESSAGE">
        <source>This folder is on a removable disk. Choose a folder on a fixed local disk for your vault.</source>
        <translation>This folder is on a removable disk. Choose a folder on a fixed local disk for your vault.</translation>
    </message>
    <message id="IDS_UNSUPPORT_DISK_FORMAT_MESSAGE">
        <source>The file system of this disk is not supported. Choose a folder on another disk for your vault.</source>
        <translation>The file system of this disk is not supported. Choose a folder on another disk for your vault.</translation>
    </message>
    <message id="IDS_LOCK_HIDDEN">
        <source>Lock when Hollowfern is hidden</source>
        <translation>Lock when Hollowfern is hidden</translation>
    </message>
    <message id="IDS_LOCK_MINIMIZED">
        <source>Lock when the window is minimized</source>
        <translation>Lock when the window is minimized</translation>
    </message>
    <message id="IDS_SECURITY_LEVEL">
        <source>Security level:</source>
        <translation>Security level:</translation>
    </message>
    <message id="IDS_STANDARD">
        <source>Standard</source>
        <translation>Standard</translation>
    </message>
    <message id="IDS_HIGH">
        <source>High</source>
        <translation>High</translation>
    </message>
    <message id="IDS_STANDARD_INTRO">
        <source>Your password is asked for when Hollowfern starts and whenever it is locked.</source>
        <translation>Your password is asked for when Hollowfern starts and whenever it is locked.</translation>
    </message>
    <message id="IDS_HIGH_INTRO">
        <source>Your password is also asked for again before the preferences open and before photos are exported or sent by email.</source>
        <translation>Your password is also asked for again before the preferences open and before photos are exported or sent by email.</translation>
    </message>
    <message id="IDS_RESET_MESSAGE">
        <source>Reset Warnings</source>
        <translation>Reset Warnings</translation>
    </message>
    <message id="IDS_RESET_INTRO">
        <source>Show again every confirmation message that you chose not to show.</source>
        <translation>Show again every confirmation message that you chose not to show.</translation>
    </message>
    <message id="IDS_SLIDESHOW_SETTINGS">
        <source>Slideshow</source>
        <translation>Slideshow</translation>
    </message>
    <message id="IDS_LOOP">
        <source>Repeat slideshow</source>
        <translation>Repeat slideshow</translation>
    </message>
    <message id="IDS_DURATION">
        <source>Show each photo for:</source>
        <translation>Show each photo for:</translation>
    </message>
    <message id="IDS_SECOND">
        <source>second</source>
        <translation>second</translation>
    </message>
    <message id="IDS_SECONDS">
        <source>seconds</source>
        <translation>seconds</translation>
    </message>
    <message id="IDS_SLIDESHOW_PREVIOUS">
        <source>Previous photo</source>
        <translation>Previous photo</translation>
    </message>
    <message id="IDS_SLIDESHOW_NEXT">
        <source>Next photo</source>
        <translation>Next photo</translation>
    </message>
    <message id="IDS_SLIDESHOW_PAUSE">
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message id="IDS_SLIDESHOW_PLAY">
        <source>Play</source>
        <translation>Play</translation>
    </message>
    <message id="IDS_SLIDESHOW_CLOSE">
        <source>End slideshow</source>
        <translation>End slideshow</translation>
    </message>
    <message id="IDS_VAULT_CONFIG_INVALID">
        <source>The vault configuration in %1 is not valid: %2</source>
        <translation>The vault configuration in %1 is not valid: %2</translation>
    </message>
    <message id="IDS_VAULT_CONFIG_TITLE">
        <source>Hollowfern cannot start</source>
        <translation>Hollowfern cannot start</translation>
    </message>
    <message id="IDS_QUIT_ANYWAY">
        <source>Quit anyway</source>
        <translation>Quit anyway</translation>
    </message>
    <message id="IDS_STORE_SAVE_FAILED">
        <source>The catalogue could not be saved.</source>
        <translation>The catalogue could not be saved.</translation>
    </message>
    <message id="IDS_QUIT_SAVE_FAILED_MESSAGE">
        <source>Could not save changes while quitting. Quit anyway?</source>
        <translation>Could not save changes while quitting. Quit anyway?</translation>
    </message>
    <message id="IDS_QUIT_SAVE_FAILED_INFORM">
        <source>Quitting now will lose any changes you have made since the last successful save.</source>
        <translation>Quitting now will lose any changes you have made since the last successful save.</translation>
    </message>
    <message id="IDS_STORE_FOLDER_IS_FILE">
        <source>Expected a folder to store application data, found a file (%1).</source>
        <translation>Expected a folder to store application data, found a file (%1).</translation>
    </message>
    <message id="IDS_STORE_INIT_FAILED">
        <source>Failed to initialize the store</source>
        <translation>Failed to initialize the store</translation>
    </message>
    <message id="IDS_STORE_INIT_FAILED_REASON">
        <source>There was an error building up the data file.</source>
        <translation>There was an error building up the data file.</translation>
    </message>
    <message id="IDS_EXPORT_ROTATION_NOTE">
        <source>Note: To keep your original file, the rotation operation will be discarded.</source>
        <translation>Note: To keep your original file, the rotation operation will be discarded.</translation>
    </message>
    <message id="IDS_EXPORT_DAMAGED" numerus="yes">
        <source>%n photo(s) are damaged and were not exported:</source>
        <translation>
            <numerusform>%n photo is damaged and was not exported:</numerusform>
            <numerusform>%n photos are damaged and were not exported:</numerusform>
        </translation>
    </message>
    <message id="IDS_VAULT_CONFIG_UNREADABLE">
        <source>the file cannot be read</source>
        <translation>the file cannot be read</translation>
    </message>
    <message id="IDS_VAULT_CONFIG_NOT_TEXT">
        <source>%1 is not a single text (put a value that contains a comma in double quotes)</source>
        <translation>%1 is not a single text (put a value that contains a comma in double quotes)</translation>
    </message>
    <message id="IDS_VAULT_CONFIG_KEY_FILE_KEY_LENGTH">
        <source>%1 must be at least 32 bytes long (UTF-8)</source>
        <translation>%1 must be at least 32 bytes long (UTF-8)</translation>
    </message>
    <message id="IDS_VAULT_CONFIG_PASSWORD_KEY_LENGTH">
        <source>%1 must be exactly 16, 24 or 32 bytes long (UTF-8)</source>
        <translation>%1 must be exactly 16, 24 or 32 bytes long (UTF-8)</translation>
    </message>
    <message id="IDS_VAULT_CONFIG_MEDIA_KEY_EMPTY">
        <source>%1 must not be empty</source>
        <translation>%1 must not be empty</translation>
    </message>
    <message id="IDS_FILE_READ_FAILED">
        <source>%1 could not be read: %2</source>
        <translation>%1 could not be read: %2</translation>
    </message>
    <message id="IDS_FILE_WRITE_FAILED">
        <source>%1 could not be written: %2</source>
        <translation>%1 could not be written: %2</translation>
    </message>
    <message id="IDS_FILE_NOT_REGULAR">
        <source>Not a regular file</source>
        <translation>Not a regular file</translation>
    </message>
    <message id="IDS_MEDIA_CIPHER_FAILED">
        <source>The photo could not be enciphered.</source>
        <translation>The photo could not be enciphered.</translation>
    </message>
    <message id="IDS_PHOTO_NOT_READABLE">
        <source>The photo could not be read.</source>
        <translation>The photo could not be read.</translation>
    </message>
    <message id="IDS_PHOTO_UNDECODABLE">
        <source>The photo could not be decoded: %1</source>
        <translation>The photo could not be decoded: %1</translation>
    </message>
    <message id="IDS_PHOTO_DAMAGED">
        <source>The photo's data is damaged.</source>
        <translation>The photo's data is damaged.</translation>
    </message>
    <message id="IDS_PHOTO_TOO_LARGE">
        <source>The photo is too large to open: %1 by %2 pixels.</source>
        <translation>The photo is too large to open: %1 by %2 pixels.</translation>
    </message>
    <message id="IDS_PHOTO_FILE_TOO_LARGE">
        <source>The photo's file is too large to open.</source>
        <translation>The photo's file is too large to open.</translation>
    </message>
    <message id="IDS_PHOTO_OUT_OF_MEMORY">
        <source>There is not enough memory to open the photo.</source>
        <translation>There is not enough memory to open the photo.</translation>
    </message>
    <message id="IDS_BOOKMARK_NO_FOLDER">
        <source>The folder %1 does not exist.</source>
        <translation>The folder %1 does not exist.</translation>
    </message>
    <message id="IDS_FOLDER_CREATE_FAILED">
        <source>The folder %1 could not be created.</source>
        <translation>The folder %1 could not be created.</translation>
    </message>
    <message id="IDS_SETTINGS_WRITE_FAILED">
        <source>The settings could not be saved.</source>
        <translation>The settings could not be saved.</translation>
    </message>
    <message id="IDS_MAIL_PREPARE_FAILED">
        <source>The photos could not be prepared for mail.</source>
        <translation>The photos could not be prepared for mail.</translation>
    </message>
    <message id="IDS_MAIL_DAMAGED" numerus="yes">
        <source>%n photo(s) are damaged and are not attached:</source>
        <translation>
            <numerusform>%n photo is damaged and is not attached:</numerusform>
            <numerusform>%n photos are damaged and are not attached:</numerusform>
        </translation>
    </message>
    <message id="IDS_MAIL_NO_PRIVATE_FOLDER">
        <source>The photos cannot be prepared for mail: there is no private folder in memory to hold them (XDG_RUNTIME_DIR is not set and /dev/shm is not a memory file system). Deciphered photos are never written to the disk.</source>
        <translation>The photos cannot be prepared for mail: there is no private folder in memory to hold them (XDG_RUNTIME_DIR is not set and /dev/shm is not a memory file system). Deciphered photos are never written to the disk.</translation>
    </message>
    <message id="IDS_DELETE_PHOTOS_FAILED">
        <source>The photos were not deleted.</source>
        <translation>The photos were not deleted.</translation>
    </message>
    <message id="IDS_DELETE_SOURCES_KEPT">
        <source>The original files were not deleted.</source>
        <translation>The original files were not deleted.</translation>
    </message>
    <message id="IDS_DELETE_SOURCES_KEPT_REASON">
        <source>The catalogue could not be saved, so the imported photos are not yet safely recorded in the vault. Your original files are unchanged.</source>
        <translation>The catalogue could not be saved, so the imported photos are not yet safely recorded in the vault. Your original files are unchanged.</translation>
    </message>
    <message id="IDS_STORE_FOLDER_NOT_CREATED">
        <source>The folder %1 could not be made.</source>
        <translation>The folder %1 could not be made.</translation>
    </message>
    <message id="IDS_STORE_FOLDER_NOT_CHECKED">
        <source>The folder %1 could not be checked.</source>
        <translation>The folder %1 could not be checked.</translation>
    </message>
    <message id="IDS_STORE_CANNOT_OPEN">
        <source>The catalogue %1 could not be opened.</source>
        <translation>The catalogue %1 could not be opened.</translation>
    </message>
    <message id="IDS_DISK_FULL">
        <source>The disk is full.</source>
        <translation>The disk is full.</translation>
    </message>
    <message id="IDS_VAULT_FOLDER_NOT_WRITABLE">
        <source>The vault folder cannot be written.</source>
        <translation>The vault folder cannot be written.</translation>
    </message>
    <message id="IDS_STORE_DAMAGED">
        <source>The catalogue %1 is damaged or is not a catalogue.</source>
        <translation>The catalogue %1 is damaged or is not a catalogue.</translation>
    </message>
    <message id="IDS_STORE_INCOMPATIBLE">
        <source>The catalogue %1 was made by a newer version of the application.</source>
        <translation>The catalogue %1 was made by a newer version of the application.</translation>
    </message>
    <message id="IDS_STORE_LEFT_UNCHANGED_REASON">
        <source>The file has been left unchanged.</source>
        <translation>The file has been left unchanged.</translation>
    </message>
    <message id="IDS_STORE_SAVE_FAILED_REASON">
        <source>The catalogue on disk is unchanged; your changes are still in memory.</source>
        <translation>The catalogue on disk is unchanged; your changes are still in memory.</translation>
    </message>
    <message id="IDS_STORE_FETCH_FAILED">
        <source>The catalogue could not be read.</source>
        <translation>The catalogue could not be read.</translation>
    </message>
    <message id="IDS_STORE_RECORD_MISSING">
        <source>The item is no longer in the catalogue.</source>
        <translation>The item is no longer in the catalogue.</translation>
    </message>
    <message id="IDS_PASSWORD_SAVE_FAILED">
        <source>Your password could not be saved. Check that your home folder can be written and try again.</source>
        <translation>Your password could not be saved. Check that your home folder can be written and try again.</translation>
    </message>
    <message id="IDS_KEY_FILE_DAMAGED_KEPT">
        <source>The key file that holds your password was damaged and could not be read. It has been kept, unchanged, as “%1”, and you can set a password again now.</source>
        <translation>The key file that holds your password was damaged and could not be read. It has been kept, unchanged, as “%1”, and you can set a password again now.</translation>
    </message>
    <message id="IDS_KEY_FILE_DAMAGED_NOT_KEPT">
        <source>The key file that holds your password is damaged and could not be moved aside, so it was left as it is and no new password can be set.</source>
        <translation>The key file that holds your password is damaged and could not be moved aside, so it was left as it is and no new password can be set.</translation>
    </message>
    <message id="IDS_MENU_ALBUM">
        <source>Album</source>
        <translation>Album</translation>
    </message>
    <message id="IDS_MENU_SELECT_ALL">
        <source>Select All</source>
        <translation>Select All</translation>
    </message>
    <message id="IDS_MENU_SLIDESHOW">
        <source>Slideshow</source>
        <translation>Slideshow</translation>
    </message>
    <message id="IDS_SINGLE_INSTANCE_FAILED">
        <source>Hollowfern could not make sure it runs only once (%1).</source>
        <translation>Hollowfern could not make sure it runs only once (%1).</translation>
    </message>
    <message id="IDS_SLEEP_INHIBIT_REASON">
        <source>Hollowfern locks its vault before the computer sleeps.</source>
        <translation>Hollowfern locks its vault before the computer sleeps.</translation>
    </message>
    <message id="IDS_SLIDESHOW_INHIBIT_REASON">
        <source>A Hollowfern slideshow is running.</source>
        <translation>A Hollowfern slideshow is running.</translation>
    </message>
    <message id="IDS_LOCK_ON_SESSION_LOCK">
        <source>Lock when the screen locks or the computer sleeps</source>
        <translation>Lock when the screen locks or the computer sleeps</translation>
    </message>
    <message id="IDS_LOCK_WHEN_IDLE">
        <source>Lock after no use for:</source>
        <translation>Lock after no use for:</translation>
    </message>
    <message id="IDS_LOCK_IDLE_NEVER">
        <source>Never</source>
        <translation>Never</translation>
    </message>
    <message id="IDS_LOCK_IDLE_ONE_MINUTE">
        <source>1 minute</source>
        <translation>1 minute</translation>
    </message>
    <message id="IDS_LOCK_IDLE_MINUTES">
        <source>%1 minutes</source>
        <translation>%1 minutes</translation>
    </message>
    <message id="IDS_HIDE_PHOTOS_WHEN_INACTIVE">
        <source>Hide photos when Hollowfern is not the active window</source>
        <translation>Hide photos when Hollowfern is not the active window</translation>
    </message>
    <message id="IDS_KEEP_DELETED_PHOTOS">
        <source>Keep deleted photos for 30 days</source>
        <translation>Keep deleted photos for 30 days</translation>
    </message>
    <message id="IDS_CHOOSE_FOLDER">
        <source>Choose…</source>
        <translation>Choose…</translation>
    </message>
    <message id="IDS_MOVING_VAULT">
        <source>Moving your vault…</source>
        <translation>Moving your vault…</translation>
    </message>
    <message id="IDS_VAULT_MOVE_BUSY">
        <source>Your vault cannot move while photos are being imported, processed or shown in a slideshow. Try again when they are done.</source>
        <translation>Your vault cannot move while photos are being imported, processed or shown in a slideshow. Try again when they are done.</translation>
    </message>
    <message id="IDS_BACKUP_BUSY">
        <source>A backup is running already.</source>
        <translation>A backup is running already.</translation>
    </message>
    <message id="IDS_BACKUP_VAULT_BUSY">
        <source>The vault cannot be backed up while it is being moved or checked. Try again when that is done.</source>
        <translation>The vault cannot be backed up while it is being moved or checked. Try again when that is done.</translation>
    </message>
    <message id="IDS_BACKUP_LOCKED">
        <source>Unlock the vault to back it up.</source>
        <translation>Unlock the vault to back it up.</translation>
    </message>
    <message id="IDS_BACKUP_NO_CATALOGUE">
        <source>No catalogue is open to back up.</source>
        <translation>No catalogue is open to back up.</translation>
    </message>
    <message id="IDS_BACKUP_SAVE_FAILED">
        <source>The catalogue could not be saved before the backup: %1</source>
        <translation>The catalogue could not be saved before the backup: %1</translation>
    </message>
    <message id="IDS_BACKUP_NOT_A_FOLDER">
        <source>“%1” is not a folder.</source>
        <translation>“%1” is not a folder.</translation>
    </message>
    <message id="IDS_BACKUP_NOT_OWN_FOLDER">
        <source>“%1” is a link or a file where the backup keeps a folder of its own. Remove it, or choose another folder.</source>
        <translation>“%1” is a link or a file where the backup keeps a folder of its own. Remove it, or choose another folder.</translation>
    </message>
    <message id="IDS_BACKUP_OTHER_VAULT">
        <source>“%1” holds the backup of another vault, or its files are damaged. Choose another folder for this vault’s backup.</source>
        <translation>“%1” holds the backup of another vault, or its files are damaged. Choose another folder for this vault’s backup.</translation>
    </message>
    <message id="IDS_BACKUP_INSIDE_VAULT">
        <source>A backup cannot be kept in the vault folder, nor in a folder that holds the vault.</source>
        <translation>A backup cannot be kept in the vault folder, nor in a folder that holds the vault.</translation>
    </message>
    <message id="IDS_BACKUP_FOLDER_NOT_EMPTY">
        <source>“%1” holds other files and no backup. Choose an empty folder or an earlier backup.</source>
        <translation>“%1” holds other files and no backup. Choose an empty folder or an earlier backup.</translation>
    </message>
    <message id="IDS_BACKUP_CATALOGUE_IN_USE">
        <source>The backup in “%1” is open in another program. Close it there first.</source>
        <translation>The backup in “%1” is open in another program. Close it there first.</translation>
    </message>
    <message id="IDS_BACKUP_CATALOGUE_FAILED">
        <source>The catalogue could not be backed up: %1</source>
        <translation>The catalogue could not be backed up: %1</translation>
    </message>
    <message id="IDS_BACKUP_OLDER_FILES" numerus="yes">
        <source>%n photo(s) of the vault are still being upgraded to sealed files. Back up once the upgrade is done.</source>
        <translation>
            <numerusform>%n photo of the vault is still being upgraded to a sealed file. Back up once the upgrade is done.</numerusform>
            <numerusform>%n photos of the vault are still being upgraded to sealed files. Back up once the upgrade is done.</numerusform>
        </translation>
    </message>
    <message id="IDS_BACKUP_SOURCE_MISSING">
        <source>“%1” is missing from the vault and was not backed up.</source>
        <translation>“%1” is missing from the vault and was not backed up.</translation>
    </message>
    <message id="IDS_BACKUP_SOURCE_UNREADABLE">
        <source>“%1” could not be read from the vault: %2</source>
        <translation>“%1” could not be read from the vault: %2</translation>
    </message>
    <message id="IDS_BACKUP_VERIFY_FAILED">
        <source>“%1” in the backup: %2</source>
        <translation>“%1” in the backup: %2</translation>
    </message>
    <message id="IDS_BACKUP_KEY_DAMAGED">
        <source>is not the whole key record that was copied</source>
        <translation>is not the whole key record that was copied</translation>
    </message>
    <message id="IDS_BACKUP_REMOVE_FAILED">
        <source>“%1” could not be removed from the backup: %2</source>
        <translation>“%1” could not be removed from the backup: %2</translation>
    </message>
    <message id="IDS_BACKUP_TITLE">
        <source>Backing Up the Vault</source>
        <translation>Backing Up the Vault</translation>
    </message>
    <message id="IDS_BACKUP_PROGRESS" numerus="yes">
        <source>%L1 of %Ln file(s)</source>
        <translation>
            <numerusform>%L1 of %Ln file</numerusform>
            <numerusform>%L1 of %Ln files</numerusform>
        </translation>
    </message>
    <message id="IDS_BACKUP_DONE" numerus="yes">
        <source>The backup holds %Ln photo(s): %L1 files copied, %L2 unchanged, %L3 removed.</source>
        <translation>
            <numerusform>The backup holds %Ln photo: %L1 files copied, %L2 unchanged, %L3 removed.</numerusform>
            <numerusform>The backup holds %Ln photos: %L1 files copied, %L2 unchanged, %L3 removed.</numerusform>
        </translation>
    </message>
    <message id="IDS_BACKUP_DONE_WITH_PROBLEMS">
        <source>The backup is in place, but not all of it is sound:</source>
        <translation>The backup is in place, but not all of it is sound:</translation>
    </message>
    <message id="IDS_BACKUP_FAILED">
        <source>The vault could not be backed up; the earlier backup is unchanged. %1</source>
        <translation>The vault could not be backed up; the earlier backup is unchanged. %1</translation>
    </message>
    <message id="IDS_BACKUP_STOPPED">
        <source>The backup was stopped; the earlier backup is unchanged.</source>
        <translation>The backup was stopped; the earlier backup is unchanged.</translation>
    </message>
    <message id="IDS_VAULT_MOVE_SAME_FOLDER">
        <source>Your vault is already in this folder.</source>
        <translation>Your vault is already in this folder.</translation>
    </message>
    <message id="IDS_VAULT_MOVE_INSIDE_VAULT">
        <source>Your vault cannot move into a folder inside itself. Choose another folder.</source>
        <translation>Your vault cannot move into a folder inside itself. Choose another folder.</translation>
    </message>
    <message id="IDS_VAULT_MOVE_TARGET_HOLDS_VAULT">
        <source>This folder already holds a vault (%1). Choose another folder.</source>
        <translation>This folder already holds a vault (%1). Choose another folder.</translation>
    </message>
    <message id="IDS_VAULT_MOVE_SAVE_FAILED">
        <source>Your vault was not moved: the catalogue could not be saved. %1</source>
        <translation>Your vault was not moved: the catalogue could not be saved. %1</translation>
    </message>
    <message id="IDS_VAULT_MOVE_FAILED">
        <source>Your vault was not moved and stays where it was. %1</source>
        <translation>Your vault was not moved and stays where it was. %1</translation>
    </message>
    <message id="IDS_VAULT_MOVE_ITEM_NOT_COPIED">
        <source>%1 is neither a file nor a folder.</source>
        <translation>%1 is neither a file nor a folder.</translation>
    </message>
    <message id="IDS_VAULT_MOVE_VERIFY_FAILED">
        <source>The copy of %1 differs from the original.</source>
        <translation>The copy of %1 differs from the original.</translation>
    </message>
    <message id="IDS_VAULT_MOVE_REWRITE_FAILED">
        <source>The catalogue of the copy could not be updated: %1</source>
        <translation>The catalogue of the copy could not be updated: %1</translation>
    </message>
    <message id="IDS_VAULT_MOVE_OLD_NOT_REMOVED">
        <source>Your vault has moved, but its old folder %1 could not be removed entirely. You may remove it yourself.</source>
        <translation>Your vault has moved, but its old folder %1 could not be removed entirely. You may remove it yourself.</translation>
    </message>
    <message id="IDS_VAULT_MOVE_STORE_ELSEWHERE">
        <source>Your vault was not moved: its catalogue is not kept in its folder.</source>
        <translation>Your vault was not moved: its catalogue is not kept in its folder.</translation>
    </message>
    <message id="IDS_KEY_FILE_NOT_LOADED">
        <source>the key file could not be read, so nothing is written over it</source>
        <translation>the key file could not be read, so nothing is written over it</translation>
    </message>
    <message id="IDS_KEY_FILE_CIPHER_FAILED">
        <source>the key file could not be enciphered</source>
        <translation>the key file could not be enciphered</translation>
    </message>
    <message id="IDS_KEY_FILE_CHANGED">
        <source>The key file changed while the password was being stored. Try again.</source>
        <translation>The key file changed while the password was being stored. Try again.</translation>
    </message>
    <message id="IDS_VAULT_NOT_UNLOCKED">
        <source>The vault's key is not at hand: unlock the vault first.</source>
        <translation>The vault's key is not at hand: unlock the vault first.</translation>
    </message>
    <message id="IDS_RECOVERY_OLD_VAULT">
        <source>This vault is of the older kind, without a vault key: a recovery key can be made for it once it has been upgraded.</source>
        <translation>This vault is of the older kind, without a vault key: a recovery key can be made for it once it has been upgraded.</translation>
    </message>
    <message id="IDS_RECOVERY_RECORD_DAMAGED">
        <source>The vault key in the key file cannot be read, so no recovery key can be made.</source>
        <translation>The vault key in the key file cannot be read, so no recovery key can be made.</translation>
    </message>
    <message id="IDS_RECOVERY_NO_VAULT">
        <source>There is no vault.</source>
        <translation>There is no vault.</translation>
    </message>
    <message id="IDS_RECOVERY_NONE">
        <source>No recovery key was made for this vault.</source>
        <translation>No recovery key was made for this vault.</translation>
    </message>
    <message id="IDS_VAULT_EXISTS">
        <source>A vault is already in %1. Open it with its password, or start a new vault: the old one is then kept aside.</source>
        <translation>A vault is already in %1. Open it with its password, or start a new vault: the old one is then kept aside.</translation>
    </message>
    <message id="IDS_RANDOM_SOURCE_FAILED">
        <source>The system's random source failed, so no key could be made. Nothing was changed.</source>
        <translation>The system's random source failed, so no key could be made. Nothing was changed.</translation>
    </message>
    <message id="IDS_VAULT_KEY_DAMAGED">
        <source>The vault's key file %1 is damaged or cannot be read, so the vault cannot be opened. You can start a new vault: the old one is then kept aside, never deleted.</source>
        <translation>The vault's key file %1 is damaged or cannot be read, so the vault cannot be opened. You can start a new vault: the old one is then kept aside, never deleted.</translation>
    </message>
    <message id="IDS_VAULT_MOVE_ASIDE_FAILED">
        <source>The vault folder %1 could not be renamed to keep it: %2</source>
        <translation>The vault folder %1 could not be renamed to keep it: %2</translation>
    </message>
    <message id="IDS_MEDIA_KEY_MISSING">
        <source>The vault is locked: its photos cannot be read or written until it is unlocked.</source>
        <translation>The vault is locked: its photos cannot be read or written until it is unlocked.</translation>
    </message>
    <message id="IDS_PASSWORD_NOT_CHANGED">
        <source>The password was not changed, and the old one still opens the vault. %1</source>
        <translation>The password was not changed, and the old one still opens the vault. %1</translation>
    </message>
    <message id="IDS_CREATE_RECOVERY_KEY">
        <source>Create Recovery Key…</source>
        <translation>Create Recovery Key…</translation>
    </message>
    <message id="IDS_REMOVE_RECOVERY_KEY">
        <source>Remove Recovery Key</source>
        <translation>Remove Recovery Key</translation>
    </message>
    <message id="IDS_NO_RECOVERY_KEY_WARNING">
        <source>There is no recovery key: if you forget your password, your photos are lost.</source>
        <translation>There is no recovery key: if you forget your password, your photos are lost.</translation>
    </message>
    <message id="IDS_RECOVERY_KEY_REPLACE_QUESTION">
        <source>A new recovery key replaces the current one: once it is made, the current key no longer opens the vault.</source>
        <translation>A new recovery key replaces the current one: once it is made, the current key no longer opens the vault.</translation>
    </message>
    <message id="IDS_RECOVERY_KEY_REPLACE">
        <source>Create New Key</source>
        <translation>Create New Key</translation>
    </message>
    <message id="IDS_RECOVERY_KEY_REMOVE_QUESTION">
        <source>Remove the recovery key? Without it, a forgotten password loses every photo in the vault.</source>
        <translation>Remove the recovery key? Without it, a forgotten password loses every photo in the vault.</translation>
    </message>
    <message id="IDS_RECOVERY_KEY_REMOVE">
        <source>Remove</source>
        <translation>Remove</translation>
    </message>
    <message id="IDS_RECOVERY_KEY_TITLE">
        <source>Your recovery key</source>
        <translation>Your recovery key</translation>
    </message>
    <message id="IDS_RECOVERY_KEY_KEEP">
        <source>Keep this recovery key apart from this computer, on paper or in a password manager: it opens the vault without the password. It is shown only now.</source>
        <translation>Keep this recovery key apart from this computer, on paper or in a password manager: it opens the vault without the password. It is shown only now.</translation>
    </message>
    <message id="IDS_RECOVERY_KEY_COPY">
        <source>Copy</source>
        <translation>Copy</translation>
    </message>
    <message id="IDS_RECOVERY_KEY_SAVE">
        <source>Save as Text File…</source>
        <translation>Save as Text File…</translation>
    </message>
    <message id="IDS_RECOVERY_KEY_CONFIRM">
        <source>To confirm that you kept it, type its last group:</source>
        <translation>To confirm that you kept it, type its last group:</translation>
    </message>
    <message id="IDS_RECOVERY_KEY_CONFIRM_WRONG">
        <source>That is not the key's last group.</source>
        <translation>That is not the key's last group.</translation>
    </message>
    <message id="IDS_RECOVERY_KEY_DONE">
        <source>Done</source>
        <translation>Done</translation>
    </message>
    <message id="IDS_RECOVERY_KEY_FILE_NAME">
        <source>Hollowfern Recovery Key.txt</source>
        <translation>Hollowfern Recovery Key.txt</translation>
    </message>
    <message id="IDS_RECOVERY_KEY_FILE_TEXT">
        <source>Hollowfern recovery key

%1

It opens the vault when its password is forgotten. Keep it apart from the computer.
</source>
        <translation>Hollowfern recovery key

%1

It opens the vault when its password is forgotten. Keep it apart from the computer.
</translation>
    </message>
    <message id="IDS_RECOVERY_KEY_NOT_MADE">
        <source>The recovery key was not made. %1</source>
        <translation>The recovery key was not made. %1</translation>
    </message>
    <message id="IDS_RECOVERY_KEY_NOT_REMOVED">
        <source>The recovery key was not removed. %1</source>
        <translation>The recovery key was not removed. %1</translation>
    </message>
    <message id="IDS_FORGOT_PASSWORD">
        <source>Forgot Password?</source>
        <translation>Forgot Password?</translation>
    </message>
    <message id="IDS_RECOVERY_INTRO">
        <source>Type the recovery key you made for this vault, then a new password.</source>
        <translation>Type the recovery key you made for this vault, then a new password.</translation>
    </message>
    <message id="IDS_RECOVERY_KEY_LABEL">
        <source>Recovery key:</source>
        <translation>Recovery key:</translation>
    </message>
    <message id="IDS_RECOVERY_KEY_INCORRECT">
        <source>The recovery key is incorrect.</source>
        <translation>The recovery key is incorrect.</translation>
    </message>
    <message id="IDS_RECOVERY_KEY_MISTYPED">
        <source>The recovery key is incomplete or has a typo: check each group.</source>
        <translation>The recovery key is incomplete or has a typo: check each group.</translation>
    </message>
    <message id="IDS_RECOVERY_SET_PASSWORD">
        <source>Set Password</source>
        <translation>Set Password</translation>
    </message>
    <message id="IDS_VAULT_NOT_MADE">
        <source>The vault could not be made. %1</source>
        <translation>The vault could not be made. %1</translation>
    </message>
    <message id="IDS_VAULT_IN_USE">
        <source>the vault has a password, so it is not set aside</source>
        <translation>the vault has a password, so it is not set aside</translation>
    </message>
    <message id="IDS_START_NEW_VAULT">
        <source>Start a New Vault…</source>
        <translation>Start a New Vault…</translation>
    </message>
    <message id="IDS_OPEN_VAULT">
        <source>Open Vault</source>
        <translation>Open Vault</translation>
    </message>
    <message id="IDS_WIZARD_VAULT_EXISTS">
        <source>A vault with photos is already in %1, but the key file that opens it is missing or damaged. Type the vault's password to open it again.</source>
        <translation>A vault with photos is already in %1, but the key file that opens it is missing or damaged. Type the vault's password to open it again.</translation>
    </message>
    <message id="IDS_WIZARD_VAULT_KEPT">
        <source>The old vault was kept, unchanged, as %1. Choose a password for the new vault.</source>
        <translation>The old vault was kept, unchanged, as %1. Choose a password for the new vault.</translation>
    </message>
    <message id="IDS_START_NEW_VAULT_CONFIRM">
        <source>Start a new, empty vault? The vault in %1 is renamed and kept with its photos, never deleted; it opens again only with its password.</source>
        <translation>Start a new, empty vault? The vault in %1 is renamed and kept with its photos, never deleted; it opens again only with its password.</translation>
    </message>
    <message id="IDS_START_NEW_VAULT_BUTTON">
        <source>Start New Vault</source>
        <translation>Start New Vault</translation>
    </message>
    <message id="IDS_OPEN_EXISTING_VAULT">
        <source>Open an Existing Vault…</source>
        <translation>Open an Existing Vault…</translation>
    </message>
    <message id="IDS_OPEN_VAULT_NONE">
        <source>%1 holds no vault: there is no “vault.key” in it. Choose the vault folder itself, for instance a backup.</source>
        <translation>%1 holds no vault: there is no “vault.key” in it. Choose the vault folder itself, for instance a backup.</translation>
    </message>
    <message id="IDS_OPEN_VAULT_OLDER_KIND">
        <source>The vault in %1 is of an older kind, without “vault.key”, and cannot be opened from its folder alone. Open it once on the computer it comes from: that adds its “vault.key”.</source>
        <translation>The vault in %1 is of an older kind, without “vault.key”, and cannot be opened from its folder alone. Open it once on the computer it comes from: that adds its “vault.key”.</translation>
    </message>
    <message id="IDS_OPEN_VAULT_HOW">
        <source>Copy the vault in %1 into Hollowfern’s folder (%2), or open it where it is? A copy leaves the folder you chose as it is. A vault opened where it is must stay there, on a disk that is always connected.</source>
        <translation>Copy the vault in %1 into Hollowfern’s folder (%2), or open it where it is? A copy leaves the folder you chose as it is. A vault opened where it is must stay there, on a disk that is always connected.</translation>
    </message>
    <message id="IDS_OPEN_VAULT_COPY_ONLY">
        <source>The vault in %1 is on a disk that can be detached, or that cannot keep its files private: Hollowfern copies it into its own folder (%2) and leaves the folder you chose as it is.</source>
        <translation>The vault in %1 is on a disk that can be detached, or that cannot keep its files private: Hollowfern copies it into its own folder (%2) and leaves the folder you chose as it is.</translation>
    </message>
    <message id="IDS_OPEN_VAULT_COPY">
        <source>Copy</source>
        <translation>Copy</translation>
    </message>
    <message id="IDS_OPEN_VAULT_IN_PLACE">
        <source>Open Where It Is</source>
        <translation>Open Where It Is</translation>
    </message>
    <message id="IDS_OTHER_VAULT_PASSWORD">
        <source>Type the password of the vault in %1.</source>
        <translation>Type the password of the vault in %1.</translation>
    </message>
    <message id="IDS_WIZARD_COPYING_VAULT">
        <source>Copying the vault into %1…</source>
        <translation>Copying the vault into %1…</translation>
    </message>
    <message id="IDS_OPEN_VAULT_COPY_FAILED">
        <source>The vault could not be copied; the folder you chose is unchanged. %1</source>
        <translation>The vault could not be copied; the folder you chose is unchanged. %1</translation>
    </message>
    <message id="IDS_SWITCH_VAULT_QUESTION">
        <source>%1 holds a vault. Use it instead of the current one? Its password then opens Hollowfern. The current vault stays in %2, untouched, and opens again with its own password.</source>
        <translation>%1 holds a vault. Use it instead of the current one? Its password then opens Hollowfern. The current vault stays in %2, untouched, and opens again with its own password.</translation>
    </message>
    <message id="IDS_SWITCH_VAULT">
        <source>Use This Vault</source>
        <translation>Use This Vault</translation>
    </message>
    <message id="IDS_SWITCH_VAULT_FAILED">
        <source>Hollowfern could not switch to that vault and still uses the current one. %1</source>
        <translation>Hollowfern could not switch to that vault and still uses the current one. %1</translation>
    </message>
    <message id="IDS_KEY_FILE_DAMAGED_KEPT_VAULT">
        <source>The key file that holds your password was damaged and could not be read. It has been kept, unchanged, as “%1”. Your vault and its photos are still there: type the vault's password to open it again.</source>
        <translation>The key file that holds your password was damaged and could not be read. It has been kept, unchanged, as “%1”. Your vault and its photos are still there: type the vault's password to open it again.</translation>
    </message>
</context>
</TS>

#pragma once

#include <QString>

// The operating-system user the application runs as: login name and account picture.
// Thread-safe (reads the password database and the file system only).
class ISCurrentUser
{
public:
    ISCurrentUser() = delete;

    // The real user id.
    static uint userID();

    // Login name from the password database entry of the real user id; empty when there is none.
    static QString loginName();
    // Path of the user's account picture: the account service's icon for the login name, else
    // "~/.face"; empty when neither is a readable file.
    static QString accountPicturePath();
};

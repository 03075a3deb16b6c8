#pragma once
// Switches the process to a German locale (decimal comma) for one test and back afterwards.
// When no German locale is installed, one is compiled into a temporary folder with localedef;
// when that is not possible either, Active() is false and the test should skip.
#include <clocale>
#include <cstdlib>
#include <string>

#include "support/TempDir.h"

class GermanLocale
{
public:
    GermanLocale()
    {
        const char* old = std::setlocale(LC_ALL, nullptr);
        m_previous = old ? old : "C";
        if (TrySet())
            return;
        const std::string cmd =
            "localedef -i de_DE -f UTF-8 " + m_dir.File("de_DE.UTF-8") + " >/dev/null 2>&1";
        if (std::system(cmd.c_str()) == 0)
        {
            const char* locpath = std::getenv("LOCPATH");
            m_hadLocpath = locpath != nullptr;
            if (m_hadLocpath)
                m_oldLocpath = locpath;
            ::setenv("LOCPATH", m_dir.Path().c_str(), 1);
            m_setLocpath = true;
            TrySet();
        }
    }
    ~GermanLocale()
    {
        std::setlocale(LC_ALL, m_previous.c_str());
        if (m_setLocpath)
        {
            if (m_hadLocpath)
                ::setenv("LOCPATH", m_oldLocpath.c_str(), 1);
            else
                ::unsetenv("LOCPATH");
        }
    }
    GermanLocale(const GermanLocale&) = delete;
    GermanLocale& operator=(const GermanLocale&) = delete;

    // True when the locale is German and its decimal point is a comma.
    bool Active() const { return m_active; }

private:
    bool TrySet()
    {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
        {
            if (std::setlocale(LC_ALL, name) != nullptr)
            {
                const std::lconv* lc = std::localeconv();
                m_active = lc && lc->decimal_point && lc->decimal_point[0] == ',';
                if (m_active)
                    return true;
            }
        }
        std::setlocale(LC_ALL, m_previous.c_str());
        return false;
    }

    TempDir m_dir;
    std::string m_previous;
    std::string m_oldLocpath;
    bool m_hadLocpath = false;
    bool m_setLocpath = false;
    bool m_active = false;
};

// Login family of the system module: sign-in, sign-in from an alarm e-mail link, sign-off entry
// (login.cpp). system.cpp lists the handlers and the builder in its request rows.
#pragma once
#include "request_row.h"

int on_cgi_user_login(const char *request);            // "/1000"
int on_cgi_user_logout(const char *request);           // "/1014"
int on_cgi_user_login_from_mail(const char *request);  // "/1018"
bool on_user_login_from_mail_cb(const DaemonAnswer &answer); // response 8504

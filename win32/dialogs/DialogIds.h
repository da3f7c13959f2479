#pragma once

// The dialogs' templates and their controls (dialogs.rc and the dialog procedures).

#define IDD_ABOUT 3100
#define IDD_ACCOUNT_EDIT 3101
#define IDD_ADVANCED 3102
#define IDD_ACCOUNT_LIST 3103
#define IDD_CERTIFICATE 3104
#define IDD_HOST_KEY 3105
#define IDD_CONFIRM 3106

// The about box.
#define IDC_ABOUT_ICON 3200
#define IDC_ABOUT_TEXT 3201
#define IDC_ABOUT_BEVEL 3202

// The account form. OK has an id of its own: Enter in a field must not close the form.
#define IDC_LBL_TITLE 3300
#define IDC_EDT_TITLE 3301
#define IDC_LBL_HOST 3302
#define IDC_EDT_HOST 3303
#define IDC_LBL_ID 3304
#define IDC_EDT_ID 3305
#define IDC_LBL_PASS 3306
#define IDC_EDT_PASS 3307
#define IDC_LBL_DIR 3308
#define IDC_EDT_DIR 3309
#define IDC_LBL_URL 3310
#define IDC_EDT_URL 3311
#define IDC_CHK_PASV 3312
#define IDC_CMB_PROTOCOL 3313
#define IDC_BTN_ADVANCED 3314
#define IDC_BTN_OK 3315

// The advanced settings.
#define IDC_LBL_NAME_PATTERN 3400
#define IDC_EDT_NAME_PATTERN 3401
#define IDC_LBL_EXAMPLE 3402
#define IDC_CHK_ENCODE_ADDRESS 3403
#define IDC_LBL_KEY_FILE 3404
#define IDC_EDT_KEY_FILE 3405
#define IDC_BTN_KEY_FILE 3406
#define IDC_LBL_TRUST 3407
#define IDC_EDT_TRUST 3408
#define IDC_BTN_FORGET 3409

// The account list.
#define IDC_LST_ACCOUNTS 3500
#define IDC_BTN_NEW 3501
#define IDC_BTN_EDIT 3502
#define IDC_BTN_DELETE 3503

// The trust questions (certificate and host key share the facts' captions and values).
#define IDC_LBL_PROBLEM 3600
#define IDC_LBL_WARNING 3601
#define IDC_LBL_ADVICE 3602
#define IDC_CAP_ACCOUNT 3610
#define IDC_VAL_ACCOUNT 3611
#define IDC_CAP_HOST 3612
#define IDC_VAL_HOST 3613
#define IDC_CAP_SUBJECT 3614
#define IDC_VAL_SUBJECT 3615
#define IDC_CAP_NAMES 3616
#define IDC_VAL_NAMES 3617
#define IDC_CAP_ISSUER 3618
#define IDC_VAL_ISSUER 3619
#define IDC_CAP_DATES 3620
#define IDC_VAL_DATES 3621
#define IDC_CAP_KEY_TYPE 3622
#define IDC_VAL_KEY_TYPE 3623
#define IDC_CAP_OLD_FINGERPRINT 3624
#define IDC_VAL_OLD_FINGERPRINT 3625
#define IDC_CAP_FINGERPRINT 3626
#define IDC_VAL_FINGERPRINT 3627
#define IDC_CAP_NAME_CHOICE 3628
#define IDC_CBO_NAME 3629
#define IDC_BTN_TRUST 3630

// The confirmation box.
#define IDC_CONFIRM_ICON 3700
#define IDC_CONFIRM_TEXT 3701
